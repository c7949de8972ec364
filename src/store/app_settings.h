#pragma once

#include "store/tables/setting_keys.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class LiveSettings;

// The value type of each setting rule, as properties name it.
#define TARVOLT_SETTING_TYPE_Flag bool
#define TARVOLT_SETTING_TYPE_Text QString
#define TARVOLT_SETTING_TYPE_WholeNumber int
#define TARVOLT_SETTING_TYPE_Count int
#define TARVOLT_SETTING_TYPE_PositiveDecimal double
#define TARVOLT_SETTING_TYPE_StringList QStringList

#define TARVOLT_SETTING_PROPERTY(name, Name, key, rule, fallback) \
    Q_PROPERTY(TARVOLT_SETTING_TYPE_##rule name READ name WRITE set##Name NOTIFY name##Changed)
#define TARVOLT_SETTING_ACCESSORS(name, Name, key, rule, fallback)                  \
    TARVOLT_SETTING_TYPE_##rule name() const {                                      \
        return _read<settingrule::rule>(SettingKeys::name, SettingDefaults::name);  \
    }                                                                               \
    void set##Name(const TARVOLT_SETTING_TYPE_##rule& value) { save##Name(value); } \
    QFuture<void> save##Name(const TARVOLT_SETTING_TYPE_##rule& value) {            \
        return _write<settingrule::rule>(SettingKeys::name, value);                 \
    }
#define TARVOLT_SETTING_SIGNAL(name, Name, key, rule, fallback) void name##Changed();

// Every application setting as a typed property, made from the rows of TARVOLT_APP_SETTINGS:
// reading applies the row's rule and default to the stored text, writing stores the rule's text
// under the row's key, and each property's signal fires when its key was written by anyone
// (and once for all when the settings have been read). Until then the properties give their
// defaults. Beside the setter of each property, save<Name> gives the write's future to callers
// that wait for it. A value written is what the property reads from the write on, and its signal
// fires then, not again when the settings have read it back; when the write fails the property
// reads the stored value again and its signal fires once more. Every write that fails is reported through writeFailed,
// whoever waits for it, so that one receiver shows each failure once.
//
// The settings of one node are here too: its mute flag and the user's note on it.
class AppSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    TARVOLT_APP_SETTINGS(TARVOLT_SETTING_PROPERTY)

public:
    // Stores the text of a key; the future completes when it is written.
    using Writer = std::function<QFuture<void>(const QString& key, const QString& text)>;

    AppSettings(LiveSettings& settings, Writer write, QObject* parent = nullptr);

    bool ready() const;
    // Completes once the settings have been read (at once when they have been), fails with the
    // read's failure when they cannot be read (at once when the last reading failed).
    [[nodiscard]] QFuture<void> loaded();
    TARVOLT_APP_SETTINGS(TARVOLT_SETTING_ACCESSORS)

    // Alerts from the node are muted: "true" under "node.mute." + number; off by default.
    bool nodeMuted(qint64 nodeNum) const;
    [[nodiscard]] QFuture<void> saveNodeMuted(qint64 nodeNum, bool muted);
    // The user's note on the node: the text under "node.note." + number; empty by default.
    QString nodeNote(qint64 nodeNum) const;
    [[nodiscard]] QFuture<void> saveNodeNote(qint64 nodeNum, const QString& note);
    // The read marker of a direct chat ("dm.read." + node number) and of a channel chat
    // ("chat.read." + channel key): the stored text, none while absent.
    std::optional<QString> directReadMark(qint64 nodeNum) const;
    [[nodiscard]] QFuture<void> saveDirectReadMark(qint64 nodeNum, const QString& text);
    std::optional<QString> channelReadMark(const QString& channelKey) const;
    [[nodiscard]] QFuture<void> saveChannelReadMark(const QString& channelKey, const QString& text);
    // Writes the list of own uploads as the last step of an upload or a deletion: a failure is
    // that operation's, which reports it, and is not reported through writeFailed.
    [[nodiscard]] QFuture<void> saveImagesUploadsOfOperation(const QString& text);

signals:
    void readyChanged();
    TARVOLT_APP_SETTINGS(TARVOLT_SETTING_SIGNAL)
    // On the first read: once with number -1 for every node.
    void nodeMutedChanged(qint64 nodeNum);
    void nodeNoteChanged(qint64 nodeNum);
    // Some chat's read marker changed (on the first read: once for all).
    void readMarksChanged();
    // Any setting changed, after the signals of the settings themselves.
    void anyChanged();
    // `error`: what the user is told; `detail`: the failure's own text, for the journal.
    void writeFailed(const QString& key, const QString& error, const QString& detail);
    // The settings could not be read (the properties keep what they had, or their defaults).
    void readFailed(const QString& error, const QString& detail);

private:
    template <class Rule, class Constant>
    typename Rule::Type _read(QLatin1String key, const Constant& fallback) const {
        return Rule::read(_stored(key), fallback);
    }
    template <class Rule>
    [[nodiscard]] QFuture<void> _write(QLatin1String key, const typename Rule::Type& value) {
        return _store(QString(key), Rule::text(value));
    }
    std::optional<QString> _stored(const QString& key) const;
    [[nodiscard]] QFuture<void> _store(const QString& key, const QString& text, bool report = true);
    void _onStoredChanged(const QSet<QString>& keys);
    void _onChanged(const QSet<QString>& keys);
    void _emitAll();

    LiveSettings& _settings;
    Writer _writeText;
    // The texts written and not yet read back, with the number of their writes under way: reads
    // give them, so that a change made right after a write starts from it. (Another writer's
    // text that lands while a write of the same key is under way is read from that key's next
    // change on: the program has no other writer of these settings.)
    struct Pending {
        QString text;
        int writes = 0;
    };
    QHash<QString, Pending> _pending;
};
