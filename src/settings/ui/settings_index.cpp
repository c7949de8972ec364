#include "settings/ui/settings_index.h"

#include "config/ui/config_section_spec.h"

namespace {

// The capabilities the index builds every section with: a device that has everything, so that
// fields which depend on the device are all found.
DeviceCapabilities everyCapability() {
    DeviceCapabilities caps;
    caps.firmware = QStringLiteral("99.0.0");
    caps.hasEthernet = true;
    caps.hasWifi = true;
    caps.hwModel = 0;
    caps.primaryPublic = false;
    caps.role = 0;
    caps.xeddsa = true;
    return caps;
}

// The radio configuration pages in index order; their titles and fields are the section pages'
// own.
const char* const kSectionRoutes[] = {
    "lora",
    "device",
    "position",
    "power",
    "network",
    "bluetooth",
    "security",
    "serial",
    "external-notification",
    "store-forward",
    "range-test",
    "telemetry",
    "canned-messages",
    "audio",
    "remote-hardware",
    "neighbor-info",
    "ambient-lighting",
    "detection-sensor",
    "pax-counter",
    "tak",
    "traffic-management",
    "mqtt",
    "display",
};

struct Page {
    const char* title;
    const char* route;
};

const Page kPages[] = {
    {"Приложение", "app"},
    {"Данные", "data"},
    {"Зеркало", "mirror"},
    {"Фильтр сообщений", "message-filter"},
    {"LoRa", "lora"},
    {"Каналы", "channels"},
    {"Безопасность", "security"},
    {"Пользователь", "user"},
    {"Bluetooth", "bluetooth"},
    {"Устройство", "device"},
    {"Позиция", "position"},
    {"Питание", "power"},
    {"Сеть", "network"},
    {"Экран", "display"},
    {"MQTT", "mqtt"},
    {"Последовательный порт", "serial"},
    {"Внешние уведомления", "external-notification"},
    {"Сохранить и переслать", "store-forward"},
    {"Тест дальности", "range-test"},
    {"Телеметрия", "telemetry"},
    {"Сохраненные сообщения", "canned-messages"},
    {"Звук", "audio"},
    {"Удаленное оборудование", "remote-hardware"},
    {"Информация о соседях", "neighbor-info"},
    {"Окружающее освещение", "ambient-lighting"},
    {"Датчик обнаружения", "detection-sensor"},
    {"Счетчик прохожих", "pax-counter"},
    {"TAK", "tak"},
    {"Управление движением", "traffic-management"},
    {"Администрирование", "admin"},
    {"Резервная копия и восстановление", "backup"},
    {"Отправить отчёт разработчику", "report"},
};

struct AppControl {
    const char* title;
    const char* group;     // nullptr: none
    const char* subtitle;  // nullptr: none
};

const AppControl kAppControls[] = {
    {"Тема", "Оформление", "Система, светлая, тёмная или чёрная (OLED)"},
    {"Цвет акцента", "Оформление", nullptr},
    {"Обращения ко мне", "Оформление", "Цвет упоминаний и ответов на ваше"},
    {"Ориентация экрана", nullptr, "Авто, книжная, альбомная, перевёрнутые"},
    {"Кэш карты", "Карта", "Просмотренные тайлы без сети, очистка"},
};

QString utf8(const char* text) { return QString::fromUtf8(text); }

QList<IndexedSection> makeSections() {
    QList<IndexedSection> sections;
    for (const char* route : kSectionRoutes) {
        const ConfigSectionSpec* spec = configsections::byRoute(QString::fromLatin1(route));
        Q_ASSERT(spec);
        if (!spec) continue;
        ConfigSectionSpec::Fields fields = spec->fields;
        sections.append(
            {spec->routeId, spec->title, [fields] { return fields ? fields(everyCapability()) : FieldShapes{}; }});
    }
    return sections;
}

}  // namespace

namespace settingsindex {

QList<SettingsEntry> pageEntries() {
    QList<SettingsEntry> entries;
    for (const Page& page : kPages) entries.append({utf8(page.title), utf8(page.route), std::nullopt, std::nullopt});
    return entries;
}

QList<SettingsEntry> appEntries() {
    const QString app = QStringLiteral("Приложение");
    QList<SettingsEntry> entries;
    for (const AppControl& control : kAppControls) {
        SettingsEntry entry{utf8(control.title), QStringLiteral("app"), app, std::nullopt};
        if (control.group) entry.path = app + QStringLiteral(" › ") + utf8(control.group);
        if (control.subtitle) entry.subtitle = utf8(control.subtitle);
        entries.append(entry);
    }
    return entries;
}

const QList<IndexedSection>& sections() {
    static const QList<IndexedSection> all = makeSections();
    return all;
}

QList<SettingsEntry> fieldEntries(const IndexedSection& section) {
    QList<SettingsEntry> entries;
    for (const FieldShapePtr& field : section.fields()) {
        QString path = section.title;
        if (field->group()) path += QStringLiteral(" › ") + *field->group();
        entries.append({field->label(), section.route, path, field->help()});
    }
    return entries;
}

QList<SettingsEntry> build() {
    QList<SettingsEntry> entries = pageEntries();
    entries += appEntries();
    for (const IndexedSection& section : sections()) entries += fieldEntries(section);
    return entries;
}

}  // namespace settingsindex

const QList<SettingsEntry>& settingsIndex() {
    static const QList<SettingsEntry> index = settingsindex::build();
    return index;
}
