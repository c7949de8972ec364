/*
 * Keeps the program's routes in one table and translates between address text and a Location,
 * which is a route index with typed parameters. The table is built at the first call of table()
 * and does not change afterwards, so indexes stay valid while the program runs. parse() takes the
 * first pattern that fits, build() writes the address back, and chain() lists a route with its
 * parents. Parents are resolved while rows are appended, so each parent must be declared before
 * its children.
 */
#include "shell/route_table.h"

#include "config/settings_pages.h"

#include <QUrl>

namespace {

// The parent is named by its pattern, since its index is known only once the settings pages have
// been put in between.
struct Declared {
    const char* pattern;
    const char* screen;
    const char* title;
    const char* parent;  // pattern of the enclosing route, or nullptr
    bool split = false;
    bool slides = false;
};

// Each screen's route and title; the settings pages follow "/settings" (settingspages).
const Declared kDeclared[] = {
    {"/chat", "ChatPage", "Чаты", nullptr},
    {"/chat/:chatId", "ChatPage", "Чат", "/chat", true},
    {"/nodes", "NodesPage", "Ноды", nullptr},
    {"/nodes/:nodeNum", "NodesPage", "Нода", "/nodes", true},
    {"/map", "MapPage", "Карта", nullptr},
    {"/connection", "ConnectionPage", "Связь", nullptr},
    {"/connection/journal", "JournalPage", "Журнал", "/connection"},
    {"/settings", "SettingsPage", "Настройки", nullptr},
    {"/settings/report/log", "ReportLogPage", "Журнал для отчёта", "/settings/report"},
    {"/settings/app/area", "AreaPickerPage", "Центр области", "/settings/app", false, true},
    {"/settings/position/fixed", "FixedPositionPicker", "Установить вручную", "/settings/position"},
    {"/settings/channels/share", "ChannelSharePage", "Поделиться каналами", "/settings/channels"},
    {"/settings/channels/import", "ChannelImportPage", "Импорт каналов", "/settings/channels"},
    {"/settings/channels/:channelIndex", "ChannelEditPage", "Канал", "/settings/channels"},
    {"/node/:nodeNum", "NodeDetailPage", "Нода", nullptr},
    {"/node/:nodeNum/telemetry/:telemetryKind", "TelemetryPage", "Телеметрия", "/node/:nodeNum"},
    {"/node/:nodeNum/traceroutes", "TracerouteLogPage", "Трассировки", "/node/:nodeNum"},
    {"/traceroute/:tracerouteId", "TraceroutePage", "Трассировка", nullptr},
};

// The QML module of each screen's page: "qrc:/TarvoltMesh/" + module + "/" + screen + ".qml".
struct ScreenModule {
    const char* screen;
    const char* module;
};

// A screen used in any route needs a row here. For a missing one pageOf() returns an empty string,
// and the route is left without a page.
const ScreenModule kScreenModules[] = {
    {"ChatPage", "Chat"},
    {"NodesPage", "Nodes"},
    {"NodeDetailPage", "Nodes"},
    {"TelemetryPage", "Nodes"},
    {"TracerouteLogPage", "Nodes"},
    {"TraceroutePage", "Nodes"},
    {"MapPage", "Map"},
    {"ConnectionPage", "Connection"},
    {"JournalPage", "Connection"},
    {"ReportPage", "Report"},
    {"ReportLogPage", "Report"},
    {"SettingsPage", "Settings"},
    {"AppSettingsPage", "Settings"},
    {"DataSettingsPage", "Settings"},
    {"MirrorSettingsPage", "Settings"},
    {"MessageFilterPage", "Settings"},
    {"AreaPickerPage", "Settings"},
    {"ConfigSectionPage", "Config"},
    {"UserConfigPage", "Config"},
    {"ChannelsPage", "Config"},
    {"ChannelEditPage", "Config"},
    {"ChannelSharePage", "Config"},
    {"ChannelImportPage", "Config"},
    {"BackupPage", "Config"},
    {"AdministrationPage", "Config"},
    {"FixedPositionPicker", "Config"},
};

// The position is the tab number: "/map" is tab 2.
const char* const kTabRoots[routes::tabCount] = {"/chat", "/nodes", "/map", "/connection", "/settings"};

// Builds the page's address, for example "qrc:/TarvoltMesh/Map/MapPage.qml" for "MapPage".
QString pageOf(const QString& screen) {
    for (const ScreenModule& entry : kScreenModules)
        if (screen == QLatin1String(entry.screen))
            return QStringLiteral("qrc:/TarvoltMesh/") + QLatin1String(entry.module) + u'/' + screen +
                   QStringLiteral(".qml");
    return {};
}

void append(QList<RouteSpec>& table, const QString& pattern, const QString& screen, const QString& title,
            const QString& parent, bool split, bool slides = false) {
    RouteSpec spec;
    spec.slides = slides;
    spec.pattern = pattern;
    spec.screen = screen;
    spec.title = title;
    spec.split = split;
    spec.page = pageOf(screen);
    if (!parent.isEmpty()) {
        // Finds only rows appended earlier. A parent that is not there yet leaves spec.parent at
        // its default.
        for (int i = 0; i < table.size(); ++i)
            if (table[i].pattern == parent) spec.parent = i;
    }
    // The added slash keeps a root from claiming longer words: "/map" would otherwise also take a
    // pattern such as "/mapping". "/connection/journal" gets tab 3, while "/node/:nodeNum" fits no
    // root and keeps the default.
    for (int tab = 0; tab < routes::tabCount; ++tab) {
        const QString root = QString::fromLatin1(kTabRoots[tab]);
        if (spec.pattern == root || spec.pattern.startsWith(root + QLatin1Char('/'))) spec.tab = tab;
    }
    table.append(spec);
}

QList<RouteSpec> makeTable() {
    QList<RouteSpec> table;
    for (const Declared& d : kDeclared) {
        append(table, QString::fromUtf8(d.pattern), QString::fromUtf8(d.screen), QString::fromUtf8(d.title),
               d.parent ? QString::fromUtf8(d.parent) : QString(), d.split, d.slides);
        // The settings pages go in directly after "/settings", because later rows such as
        // "/settings/report/log" name one of them as their parent.
        if (table.last().pattern != QLatin1String("/settings")) continue;
        for (const SettingsPageEntry* page : settingspages::inRouteOrder())
            append(table, QStringLiteral("/settings/") + page->routeId, page->screen, page->title,
                   QStringLiteral("/settings"), false);
    }
    return table;
}

// Takes ASCII digits only, so signs and spaces are refused, while leading zeros pass. The limit of
// 19 digits keeps toULongLong() from overflowing: even nineteen nines are below
// 18446744073709551615.
bool isDecimal(const QString& text) {
    if (text.isEmpty() || text.size() > 19) return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// The typed value of one parameter from its decoded text; an invalid QVariant when it does
// not parse.
QVariant parseParam(const QString& name, const QString& text) {
    // Any text passes here, even an empty one; parse() refuses the empty segment itself.
    if (name == QLatin1String("chatId")) return text;
    if (name == QLatin1String("telemetryKind")) {
        static const QStringList kinds{"device", "environment", "airQuality", "power"};
        return kinds.contains(text) ? QVariant(text) : QVariant();
    }
    if (!isDecimal(text)) return {};
    const qulonglong value = text.toULongLong();
    // The range is checked before the narrowing: 4294967295 is accepted, while 4294967296 is
    // refused instead of wrapping to 0.
    if (name == QLatin1String("nodeNum"))
        return value <= 0xFFFFFFFFull ? QVariant::fromValue(quint32(value)) : QVariant();
    // Channels are numbered 0 to 7. A name without a case in this function is invalid, so a
    // pattern with a new parameter matches nothing until it gets one.
    if (name == QLatin1String("channelIndex")) return value <= 7 ? QVariant(int(value)) : QVariant();
    // Nineteen digits can still exceed the signed range, whose end is 9223372036854775807.
    if (name == QLatin1String("tracerouteId"))
        return value <= qulonglong(std::numeric_limits<qint64>::max()) ? QVariant(qint64(value)) : QVariant();
    return {};
}

QString paramText(const QVariant& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value.toString())); }

}  // namespace

namespace routes {

// The local static is filled once, and callers may keep the reference.
const QList<RouteSpec>& table() {
    static const QList<RouteSpec> all = makeTable();
    return all;
}

// Compares pattern text, not addresses: "/nodes/:nodeNum" is found, "/nodes/5" gives -1.
int indexOf(const QString& pattern) {
    const auto& all = table();
    for (int i = 0; i < all.size(); ++i)
        if (all[i].pattern == pattern) return i;
    return -1;
}

int tabRoot(int tab) {
    if (tab < 0 || tab >= tabCount) return -1;
    return indexOf(QString::fromLatin1(kTabRoots[tab]));
}

std::optional<Location> parse(const QString& address) {
    QString path = address;
    QString query;
    // The fragment is cut off before the query is looked for, so a "?" behind "#" does not start a
    // query.
    const int fragmentAt = path.indexOf(QLatin1Char('#'));
    if (fragmentAt >= 0) path.truncate(fragmentAt);
    const int queryAt = path.indexOf(QLatin1Char('?'));
    if (queryAt >= 0) {
        query = path.mid(queryAt + 1);
        path.truncate(queryAt);
    }
    if (!path.startsWith(QLatin1Char('/'))) return std::nullopt;
    // "/chat/" splits into "chat" and an empty part, which is dropped below. A bare "/" keeps its
    // single empty part and matches no route.
    QStringList segments = path.mid(1).split(QLatin1Char('/'));
    // A trailing slash names the same place.
    if (segments.size() > 1 && segments.last().isEmpty()) segments.removeLast();

    const auto& all = table();
    // For "/settings/channels/3" the rows ending in "share" and "import" differ in their last
    // word, and ":channelIndex" then takes 3. With 8 that row fails too, and the result is none.
    for (int i = 0; i < all.size(); ++i) {
        const QStringList parts = all[i].pattern.mid(1).split(QLatin1Char('/'));
        // Equal counts also keep segments[k] within range below.
        if (parts.size() != segments.size()) continue;
        Location location;
        location.route = i;
        bool matches = true;
        for (int k = 0; k < parts.size() && matches; ++k) {
            if (parts[k].startsWith(QLatin1Char(':'))) {
                // Decoded only after the split, so an encoded slash stays inside its segment:
                // "/chat/a%2Fb" has two segments and the chat id "a/b".
                const QString decoded = QString::fromUtf8(QByteArray::fromPercentEncoding(segments[k].toUtf8()));
                const QVariant value = parseParam(parts[k].mid(1), decoded);
                if (!value.isValid() || segments[k].isEmpty())
                    matches = false;
                else
                    location.params.insert(parts[k].mid(1), value);
            } else if (parts[k] != segments[k]) {
                matches = false;
            }
        }
        if (!matches) continue;
        // isNew is set on each channel route, false when the query lacks exactly "new=1";
        // "new=true" does not count. The rest of the query is ignored.
        if (location.params.contains(QStringLiteral("channelIndex"))) {
            bool isNew = false;
            for (const QString& pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts))
                if (pair == QLatin1String("new=1")) isNew = true;
            location.params.insert(QStringLiteral("isNew"), isNew);
        }
        return location;
    }
    return std::nullopt;
}

// The location must hold every parameter of its pattern. A missing one leaves an empty segment:
// without a chatId the result is "/chat/", which parse() reads as "/chat". An index outside the
// table gives an empty string.
QString build(const Location& location) {
    const auto& all = table();
    if (location.route < 0 || location.route >= all.size()) return {};
    const QStringList parts = all[location.route].pattern.mid(1).split(QLatin1Char('/'));
    QString address;
    for (const QString& part : parts) {
        address += QLatin1Char('/');
        address += part.startsWith(QLatin1Char(':')) ? paramText(location.params.value(part.mid(1))) : part;
    }
    // Restores what parse() took from the query: channel 3 with isNew set becomes
    // "/settings/channels/3?new=1".
    if (location.params.value(QStringLiteral("isNew")).toBool()) address += QStringLiteral("?new=1");
    return address;
}

// Climbs from the route to its root and prepends each step, so the root comes first: the telemetry
// route gives "/node/:nodeNum" and then itself. The climb ends because a resolved parent has a
// smaller index than its child. An unknown route gives an empty list.
QList<int> chain(int route) {
    QList<int> result;
    const auto& all = table();
    while (route >= 0 && route < all.size()) {
        result.prepend(route);
        route = all[route].parent;
    }
    return result;
}

// Encoding the id keeps a "/", "?" or "#" in it from being read as part of the address.
QString chatAddress(const QString& chatId) {
    return QStringLiteral("/chat/") + QString::fromLatin1(QUrl::toPercentEncoding(chatId));
}

}  // namespace routes
