#pragma once

#include "core/geo/geo.h"
#include "store/tables/setting_values.h"

#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <cmath>
#include <optional>

// How a setting's stored text is read and written. Reading never fails: text that is missing or
// cannot be read gives the row's default. Each rule has the value type (Type), the type of its
// default as a constant (Constant), `read(text, default)` and `text(value)`.
namespace settingrule {

// "true"/"false". With a default of on, on for every text but "false"; with a default of off, on
// only for "true".
struct Flag {
    using Type = bool;
    using Constant = bool;
    static bool read(const std::optional<QString>& text, bool fallback) { return settingFlag(text, fallback); }
    static QString text(bool value) { return flagText(value); }
};

// The stored text as it is (names, addresses, and the JSON texts that their own value types
// decode).
struct Text {
    using Type = QString;
    using Constant = QLatin1String;
    static QString read(const std::optional<QString>& text, QLatin1String fallback) {
        return text ? *text : QString(fallback);
    }
    static QString text(const QString& value) { return value; }
};

// A whole number in decimal digits.
struct WholeNumber {
    using Type = int;
    using Constant = int;
    static int read(const std::optional<QString>& text, int fallback) {
        bool ok = false;
        const int value = text ? text->toInt(&ok) : 0;
        return ok ? value : fallback;
    }
    static QString text(int value) { return QString::number(value); }
};

// A whole number of at least 1; 0, a negative number or other text gives the default. Minutes
// between shared positions are read this way: an interval of 0 or less would send the
// computer's position with every reading and flood the mesh.
struct Count {
    using Type = int;
    using Constant = int;
    static int read(const std::optional<QString>& text, int fallback) {
        const int value = WholeNumber::read(text, 0);
        return value >= 1 ? value : fallback;
    }
    static QString text(int value) { return QString::number(value); }
};

// A finite decimal number above 0 ("12.5"); 0, a negative number or other text gives the
// default. The node area's radius is read this way: a radius of 0 or less would hide every node
// that has a position, which is never what the user asked for.
struct PositiveDecimal {
    using Type = double;
    using Constant = int;
    static double read(const std::optional<QString>& text, int fallback) {
        const std::optional<double> value = text ? readDecimal(*text) : std::nullopt;
        return value && std::isfinite(*value) && *value > 0.0 ? *value : double(fallback);
    }
    static QString text(double value) { return QString::number(value, 'g', 15); }
};

// A JSON array of strings; elements that are not strings are skipped. The default is empty.
struct StringList {
    struct Empty {};
    using Type = QStringList;
    using Constant = Empty;
    static QStringList read(const std::optional<QString>& text, Empty) { return settingStringList(text); }
    static QString text(const QStringList& value) { return encodeJsonStringList(value); }
};

}  // namespace settingrule

// Every application-wide setting, one row each: the property name (and its capitalised form for
// the setter and the signal), the stored key, the rule that reads and writes its text, and the
// value that holds while the key is not set. The keys and the text formats are what existing
// databases hold; a row's key is never changed. The settings of one chat or node (read markers,
// mute flags, notes) are keyed per item in AppSettingKeys.
//
// X(name, Name, key, rule, default)
// clang-format off
#define TARVOLT_APP_SETTINGS(X) \
    X(connectionAutoReconnect, ConnectionAutoReconnect, "connection.autoReconnect", Flag, true) \
    X(connectionAutoConnect, ConnectionAutoConnect, "connection.autoConnect", Flag, true) \
    /* "system", "light", "dark" or "black"; another name reads as "system". */ \
    X(appTheme, AppTheme, "app.theme", Text, "system") \
    /* An accent key; another key reads as teal. */ \
    X(appAccent, AppAccent, "app.accent", Text, "teal") \
    /* An accent key, or "off" for no mention colour; another text reads as green. */ \
    X(appMentionColor, AppMentionColor, "app.mentionColor", Text, "green") \
    X(appCloseToTray, AppCloseToTray, "app.closeToTray", Flag, true) \
    X(appTrayAsked, AppTrayAsked, "app.trayAsked", Flag, false) \
    X(appOrientation, AppOrientation, "app.orientation", Text, "auto") \
    X(positionShare, PositionShare, "position.share", Flag, false) \
    /* Minutes between shared positions. */ \
    X(positionIntervalMin, PositionIntervalMin, "position.intervalMin", Count, 15) \
    /* The node list's filter, JSON. */ \
    X(nodesFilter, NodesFilter, "nodes.filter", Text, "") \
    /* The node rows' fields, JSON. */ \
    X(nodesLayout, NodesLayout, "nodes.layout", Text, "") \
    X(nodesAreaEnabled, NodesAreaEnabled, "nodes.area.enabled", Flag, false) \
    X(nodesAreaRadiusKm, NodesAreaRadiusKm, "nodes.area.radiusKm", PositiveDecimal, 100) \
    /* "lat, lon"; empty while no centre is chosen. */ \
    X(nodesAreaCenter, NodesAreaCenter, "nodes.area.center", Text, "") \
    X(mapStyle, MapStyle, "map.style", Text, "auto") \
    X(mapCluster, MapCluster, "map.cluster", Flag, true) \
    X(mapRotate, MapRotate, "map.rotate", Flag, false) \
    X(mapCorrection, MapCorrection, "map.correction", Flag, false) \
    X(chatShowImages, ChatShowImages, "chat.showImages", Flag, true) \
    X(chatGlyphZipLevel, ChatGlyphZipLevel, "chat.glyphZipLevel", WholeNumber, 0) \
    X(chatRecentReactions, ChatRecentReactions, "chat.recentReactions", StringList, {}) \
    X(chatHiddenChannels, ChatHiddenChannels, "chat.hiddenChannels", StringList, {}) \
    X(messagesFilterOn, MessagesFilterOn, "messages.filter.on", Flag, false) \
    /* The filter's entries, JSON. */ \
    X(messagesFilterWords, MessagesFilterWords, "messages.filter.words", Text, "") \
    X(messagesFilterOffChats, MessagesFilterOffChats, "messages.filter.offChats", StringList, {}) \
    X(messagesShowIgnored, MessagesShowIgnored, "messages.showIgnored", Flag, false) \
    X(notifyDirect, NotifyDirect, "notify.direct", Flag, true) \
    X(notifyReaction, NotifyReaction, "notify.reaction", Flag, true) \
    X(notifyReply, NotifyReply, "notify.reply", Flag, true) \
    X(notifyMention, NotifyMention, "notify.mention", Flag, true) \
    X(notifyTraceroute, NotifyTraceroute, "notify.traceroute", Flag, true) \
    X(mirrorEnabled, MirrorEnabled, "mirror.enabled", Flag, false) \
    X(mirrorAddress, MirrorAddress, "mirror.address", Text, "") \
    /* Areas of unreliable satellite positions, JSON. */ \
    X(mirrorJammerZones, MirrorJammerZones, "mirror.jammerZones", Text, "") \
    X(mqttProxyLocal, MqttProxyLocal, "mqtt.proxyLocal", Flag, true) \
    /* The user's uploaded pictures with their delete tokens, JSON. */ \
    X(imagesUploads, ImagesUploads, "images.uploads", Text, "") \
    X(updateAutoCheck, UpdateAutoCheck, "update.autoCheck", Flag, true) \
    /* The version whose update notice was dismissed. */ \
    X(updateDismissed, UpdateDismissed, "update.dismissed", Text, "") \
    /* The node databases kept, JSON. */ \
    X(dbNodes, DbNodes, "db.nodes", Text, "") \
    /* A new setting is one more row above this line. */
// clang-format on
