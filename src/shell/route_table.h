#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// One address of the program's screens. Patterns name their parameters after a colon; the
// parameter's name fixes its type:
//   chatId         text, percent-encoded in the address
//   nodeNum        node number, decimal 0…4294967295
//   channelIndex   channel slot, decimal 0…7
//   telemetryKind  "device", "environment", "airQuality" or "power"
//   tracerouteId   traceroute result id, decimal
// A route with a parent is nested in it: going to it shows the parent's screen below its own.
struct RouteSpec {
    QString pattern;      // "/chat/:chatId"
    QString screen;       // "ChatPage"
    QString title;        // what the screen is called until it has a page of its own
    int parent = -1;      // index of the enclosing route
    int tab = -1;         // the shell tab it lives in; -1 above the shell
    bool split = false;   // its screen changes with the width rule
    bool slides = false;  // slides in from the right and is dragged back from the left edge
    QString page;         // its QML page, "qrc:/TarvoltMesh/<module>/<screen>.qml"
};

// A parsed address.
struct Location {
    int route = -1;
    QVariantMap params;  // by parameter name, typed (quint32, int, qint64, QString); "isNew" for channels

    bool operator==(const Location& other) const = default;
};

namespace routes {

inline constexpr int tabCount = 5;

// Every route of the program, parents before their children; the 32 settings pages in the
// order of their routes (settingspages).
const QList<RouteSpec>& table();

// The route index of a pattern, or -1.
int indexOf(const QString& pattern);

// The root route of a tab ("/chat", "/nodes", "/map", "/connection", "/settings").
int tabRoot(int tab);

// Parses an address: "/chat/dm%3A42", "/settings/channels/3?new=1". An empty address counts
// as "/", which has no route of its own (the router starts at "/connection" instead). None when
// no route matches or a parameter does not parse.
std::optional<Location> parse(const QString& address);

// The address of a route with its parameters (text parameters percent-encoded); parse() of the
// result gives the same location back.
QString build(const Location& location);

// The routes from the outermost parent down to `route`.
QList<int> chain(int route);

// The address of a chat screen: "/chat/" + the URL-encoded chat id.
QString chatAddress(const QString& chatId);

}  // namespace routes
