#include "shell/route_table.h"

#include <QUrl>

namespace {

struct Declared {
    const char* pattern;
    const char* screen;
    const char* title;
    const char* parent;  // pattern of the enclosing route, or nullptr
    bool split = false;
    // The screen's QML page ("qrc:/TarvoltMesh/Chat/ChatPage.qml"); nullptr: the page named by the
    // screen (below).
    const char* page = nullptr;
};

// Each screen's route, title and page.
const Declared kDeclared[] = {
    {"/chat", "ChatPage", "Чаты", nullptr, false, "qrc:/TarvoltMesh/Chat/ChatPage.qml"},
    {"/chat/:chatId", "ChatPage", "Чат", "/chat", true, "qrc:/TarvoltMesh/Chat/ChatPage.qml"},
    {"/nodes", "NodesPage", "Ноды", nullptr, false, "qrc:/TarvoltMesh/Nodes/NodesPage.qml"},
    {"/nodes/:nodeNum", "NodesPage", "Нода", "/nodes", true, "qrc:/TarvoltMesh/Nodes/NodesPage.qml"},
    {"/map", "MapPage", "Карта", nullptr, false, "qrc:/TarvoltMesh/Map/MapPage.qml"},
    {"/connection", "ConnectionPage", "Связь", nullptr},
    {"/connection/journal", "JournalPage", "Журнал", "/connection"},
    {"/settings", "SettingsPage", "Настройки", nullptr, false, "qrc:/TarvoltMesh/Settings/SettingsPage.qml"},
    {"/settings/app", "AppSettingsPage", "Приложение", "/settings", false,
     "qrc:/TarvoltMesh/Settings/AppSettingsPage.qml"},
    {"/settings/user", "UserConfigPage", "Пользователь", "/settings"},
    {"/settings/lora", "ConfigSectionPage", "LoRa", "/settings"},
    {"/settings/channels", "ChannelsPage", "Каналы", "/settings"},
    {"/settings/device", "ConfigSectionPage", "Устройство", "/settings"},
    {"/settings/position", "ConfigSectionPage", "Позиция", "/settings"},
    {"/settings/power", "ConfigSectionPage", "Питание", "/settings"},
    {"/settings/network", "ConfigSectionPage", "Сеть", "/settings"},
    {"/settings/bluetooth", "ConfigSectionPage", "Bluetooth", "/settings"},
    {"/settings/security", "ConfigSectionPage", "Безопасность", "/settings"},
    {"/settings/serial", "ConfigSectionPage", "Последовательный порт", "/settings"},
    {"/settings/external-notification", "ConfigSectionPage", "Внешние уведомления", "/settings"},
    {"/settings/store-forward", "ConfigSectionPage", "Сохранить и переслать", "/settings"},
    {"/settings/range-test", "ConfigSectionPage", "Тест дальности", "/settings"},
    {"/settings/telemetry", "ConfigSectionPage", "Телеметрия", "/settings"},
    {"/settings/canned-messages", "ConfigSectionPage", "Сохраненные сообщения", "/settings"},
    {"/settings/audio", "ConfigSectionPage", "Звук", "/settings"},
    {"/settings/remote-hardware", "ConfigSectionPage", "Удаленное оборудование", "/settings"},
    {"/settings/neighbor-info", "ConfigSectionPage", "Информация о соседях", "/settings"},
    {"/settings/ambient-lighting", "ConfigSectionPage", "Окружающее освещение", "/settings"},
    {"/settings/detection-sensor", "ConfigSectionPage", "Датчик обнаружения", "/settings"},
    {"/settings/pax-counter", "ConfigSectionPage", "Счетчик прохожих", "/settings"},
    {"/settings/tak", "ConfigSectionPage", "TAK", "/settings"},
    {"/settings/traffic-management", "ConfigSectionPage", "Управление движением", "/settings"},
    {"/settings/mqtt", "ConfigSectionPage", "MQTT", "/settings"},
    {"/settings/display", "ConfigSectionPage", "Экран", "/settings"},
    {"/settings/admin", "AdministrationPage", "Администрирование", "/settings"},
    {"/settings/backup", "BackupPage", "Резервная копия и восстановление", "/settings"},
    {"/settings/data", "DataSettingsPage", "Данные", "/settings", false,
     "qrc:/TarvoltMesh/Settings/DataSettingsPage.qml"},
    {"/settings/mirror", "MirrorSettingsPage", "Зеркало", "/settings", false,
     "qrc:/TarvoltMesh/Settings/MirrorSettingsPage.qml"},
    {"/settings/message-filter", "MessageFilterPage", "Фильтр сообщений", "/settings", false,
     "qrc:/TarvoltMesh/Settings/MessageFilterPage.qml"},
    {"/settings/report", "ReportPage", "Отправить отчёт разработчику", "/settings"},
    {"/settings/app/area", "AreaPickerPage", "Центр области", "/settings/app", false,
     "qrc:/TarvoltMesh/Settings/AreaPickerPage.qml"},
    {"/settings/channels/share", "ChannelSharePage", "Поделиться каналами", "/settings/channels"},
    {"/settings/channels/import", "ChannelImportPage", "Импорт каналов", "/settings/channels"},
    {"/settings/channels/:channelIndex", "ChannelEditPage", "Канал", "/settings/channels"},
    {"/node/:nodeNum", "NodeDetailPage", "Нода", nullptr, false, "qrc:/TarvoltMesh/Nodes/NodeDetailPage.qml"},
    {"/node/:nodeNum/telemetry/:telemetryKind", "TelemetryPage", "Телеметрия", "/node/:nodeNum", false,
     "qrc:/TarvoltMesh/Nodes/TelemetryPage.qml"},
    {"/node/:nodeNum/traceroutes", "TracerouteLogPage", "Трассировки", "/node/:nodeNum", false,
     "qrc:/TarvoltMesh/Nodes/TracerouteLogPage.qml"},
    {"/traceroute/:tracerouteId", "TraceroutePage", "Трассировка", nullptr, false,
     "qrc:/TarvoltMesh/Nodes/TraceroutePage.qml"},
};

const char* const kTabRoots[routes::tabCount] = {"/chat", "/nodes", "/map", "/connection", "/settings"};

QList<RouteSpec> makeTable() {
    QList<RouteSpec> table;
    for (const Declared& d : kDeclared) {
        RouteSpec spec;
        spec.pattern = QString::fromUtf8(d.pattern);
        spec.screen = QString::fromUtf8(d.screen);
        spec.title = QString::fromUtf8(d.title);
        spec.split = d.split;
        if (d.page) spec.page = QString::fromUtf8(d.page);
        if (d.parent) {
            for (int i = 0; i < table.size(); ++i)
                if (table[i].pattern == QLatin1String(d.parent)) spec.parent = i;
        }
        for (int tab = 0; tab < routes::tabCount; ++tab) {
            const QString root = QString::fromLatin1(kTabRoots[tab]);
            if (spec.pattern == root || spec.pattern.startsWith(root + QLatin1Char('/'))) spec.tab = tab;
        }
        // Screens with a page of their own.
        if (spec.screen == QLatin1String("ConnectionPage"))
            spec.page = QStringLiteral("qrc:/TarvoltMesh/Connection/ConnectionPage.qml");
        else if (spec.screen == QLatin1String("JournalPage"))
            spec.page = QStringLiteral("qrc:/TarvoltMesh/Connection/JournalPage.qml");
        else if (spec.screen == QLatin1String("ReportPage"))
            spec.page = QStringLiteral("qrc:/TarvoltMesh/Report/ReportPage.qml");
        else if (spec.screen == QLatin1String("ConfigSectionPage"))
            spec.page = QStringLiteral("qrc:/TarvoltMesh/Config/ConfigSectionPage.qml");
        else if (spec.screen == QLatin1String("UserConfigPage"))
            spec.page = QStringLiteral("qrc:/TarvoltMesh/Config/UserConfigPage.qml");
        else if (spec.screen == QLatin1String("ChannelsPage") || spec.screen == QLatin1String("ChannelEditPage") ||
                 spec.screen == QLatin1String("ChannelSharePage") ||
                 spec.screen == QLatin1String("ChannelImportPage") || spec.screen == QLatin1String("BackupPage") ||
                 spec.screen == QLatin1String("AdministrationPage"))
            spec.page = QStringLiteral("qrc:/TarvoltMesh/Config/") + spec.screen + QStringLiteral(".qml");
        table.append(spec);
    }
    return table;
}

bool isDecimal(const QString& text) {
    if (text.isEmpty() || text.size() > 19) return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// The typed value of one parameter from its decoded text; an invalid QVariant when it does
// not parse.
QVariant parseParam(const QString& name, const QString& text) {
    if (name == QLatin1String("chatId")) return text;
    if (name == QLatin1String("telemetryKind")) {
        static const QStringList kinds{"device", "environment", "airQuality", "power"};
        return kinds.contains(text) ? QVariant(text) : QVariant();
    }
    if (!isDecimal(text)) return {};
    const qulonglong value = text.toULongLong();
    if (name == QLatin1String("nodeNum"))
        return value <= 0xFFFFFFFFull ? QVariant::fromValue(quint32(value)) : QVariant();
    if (name == QLatin1String("channelIndex")) return value <= 7 ? QVariant(int(value)) : QVariant();
    if (name == QLatin1String("tracerouteId"))
        return value <= qulonglong(std::numeric_limits<qint64>::max()) ? QVariant(qint64(value)) : QVariant();
    return {};
}

QString paramText(const QVariant& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value.toString())); }

}  // namespace

namespace routes {

const QList<RouteSpec>& table() {
    static const QList<RouteSpec> all = makeTable();
    return all;
}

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
    const int fragmentAt = path.indexOf(QLatin1Char('#'));
    if (fragmentAt >= 0) path.truncate(fragmentAt);
    const int queryAt = path.indexOf(QLatin1Char('?'));
    if (queryAt >= 0) {
        query = path.mid(queryAt + 1);
        path.truncate(queryAt);
    }
    if (!path.startsWith(QLatin1Char('/'))) return std::nullopt;
    QStringList segments = path.mid(1).split(QLatin1Char('/'));
    // A trailing slash names the same place.
    if (segments.size() > 1 && segments.last().isEmpty()) segments.removeLast();

    const auto& all = table();
    for (int i = 0; i < all.size(); ++i) {
        const QStringList parts = all[i].pattern.mid(1).split(QLatin1Char('/'));
        if (parts.size() != segments.size()) continue;
        Location location;
        location.route = i;
        bool matches = true;
        for (int k = 0; k < parts.size() && matches; ++k) {
            if (parts[k].startsWith(QLatin1Char(':'))) {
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

QString build(const Location& location) {
    const auto& all = table();
    if (location.route < 0 || location.route >= all.size()) return {};
    const QStringList parts = all[location.route].pattern.mid(1).split(QLatin1Char('/'));
    QString address;
    for (const QString& part : parts) {
        address += QLatin1Char('/');
        address += part.startsWith(QLatin1Char(':')) ? paramText(location.params.value(part.mid(1))) : part;
    }
    if (location.params.value(QStringLiteral("isNew")).toBool()) address += QStringLiteral("?new=1");
    return address;
}

QList<int> chain(int route) {
    QList<int> result;
    const auto& all = table();
    while (route >= 0 && route < all.size()) {
        result.prepend(route);
        route = all[route].parent;
    }
    return result;
}

QString chatAddress(const QString& chatId) {
    return QStringLiteral("/chat/") + QString::fromLatin1(QUrl::toPercentEncoding(chatId));
}

}  // namespace routes
