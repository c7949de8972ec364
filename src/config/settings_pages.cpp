/*
 * Holds the one table of settings pages and answers lookups and orderings over it. makeAll()
 * builds the entries: page() makes a plain one, and section() adds the description of a radio
 * configuration section, wiring its form and save functions from a Section class at compile time.
 * settingspages::all() keeps that table for the life of the program, and configsections::all()
 * keeps a second list with copies of its section descriptions in their own order. The lookups hand
 * out pointers into these lists, which therefore must not change once built.
 */
#include "config/settings_pages.h"

#include "config/ambient_lighting_section.h"
#include "config/audio_section.h"
#include "config/bluetooth_section.h"
#include "config/canned_message_section.h"
#include "config/detection_sensor_section.h"
#include "config/device_section.h"
#include "config/display_section.h"
#include "config/external_notification_section.h"
#include "config/lora_section.h"
#include "config/mqtt_section.h"
#include "config/neighbor_info_section.h"
#include "config/network_section.h"
#include "config/pax_counter_section.h"
#include "config/position_section.h"
#include "config/power_section.h"
#include "config/range_test_section.h"
#include "config/remote_hardware_section.h"
#include "config/security_section.h"
#include "config/serial_section.h"
#include "config/store_forward_section.h"
#include "config/tak_section.h"
#include "config/telemetry_section.h"
#include "config/traffic_management_section.h"

#include <algorithm>
#include <type_traits>

namespace {

using Caps = DeviceCapabilities;
using durazodaze::Config;
using durazodaze::ModuleConfig;

// What every settings page states: its route id, title, icon and tree card, the QML page that shows
// it, and its places among the routes and in the settings index.
struct Page {
    // The lookup key of both byRoute() functions, so it has to be unique in the table: they return
    // the first match.
    const char* route;
    // Plain char literals are read as UTF-8 by page(), which the Cyrillic titles depend on.
    const char* title;
    // One UTF-16 unit, so a code point above 0xFFFF does not fit.
    char16_t glyph;
    SettingsCard card;
    const char* screen;
    // The two places are independent of each other and of the order in makeAll(): "data" has route
    // place 280 but search place 10.
    int routeAt;
    int searchAt;
};

// Builds an entry without a section, which is what marks a page as not editing a radio
// configuration section; section() fills that member in afterwards.
SettingsPageEntry page(const Page& p, const char* subtitle = nullptr, QList<SearchableControl> controls = {}) {
    SettingsPageEntry spec;
    spec.routeId = QString::fromUtf8(p.route);
    spec.title = QString::fromUtf8(p.title);
    spec.glyph = p.glyph;
    spec.card = p.card;
    spec.screen = QString::fromUtf8(p.screen);
    spec.routeAt = p.routeAt;
    spec.searchAt = p.searchAt;
    // The null test is needed because a missing subtitle is passed as a null pointer; the entry's
    // text then stays empty, which means no second line.
    if (subtitle) spec.subtitle = QString::fromUtf8(subtitle);
    spec.controls = std::move(controls);
    return spec;
}

// What a section states beyond its page: its place among the sections, its page's title and save
// question, and the part of the stored payload it edits. Fields, reading, saving and the form's
// adjust and check rules come from its Section class; `tune` sets what depends on the radio's
// capabilities, the extra views and the hooks.
struct Section {
    // Sorts the list of configsections::all() only; the places in Page do not affect it.
    int listAt;
    // Goes into the section description and may differ from the title of the tree row:
    // "Последовательный порт" in the tree opens "Настройка последовательного порта".
    const char* title;
    const char* prompt;
};

// Part and Message are deduced from the accessor, so a call names only the Section class:
// &ModuleConfig::serial makes Message ModuleConfig and Part the serial message. Whatever the class
// offers is then found by `requires` tests. SerialSection has fields() and save() of the common
// form and no adjust or check, so it gets the first two hooks and the others stay as
// ConfigSectionSpec sets them.
template <class SectionClass, class Part, class Message>
SettingsPageEntry section(const Page& p, const Section& s, const Part& (Message::*part)() const,
                          const std::function<void(ConfigSectionSpec&)>& tune = {}) {
    // The choice below has only two branches; without this test, an accessor of another message
    // type would be taken for one of Config.
    static_assert(std::is_same_v<Message, Config> || std::is_same_v<Message, ModuleConfig>);
    constexpr bool module = std::is_same_v<Message, ModuleConfig>;
    // Picks the part out of the half of the payload that its message type belongs to. The explicit
    // return type keeps it a reference, as a deduced one would copy the whole message; the
    // reference holds only as long as the payload does.
    const auto get = [part](const SectionPayload& payload) -> const Part& {
        if constexpr (module)
            return (payload.module.*part)();
        else
            return (payload.config.*part)();
    };
    ConfigSectionSpec spec;
    // The same route id as the page's, so both byRoute() functions find this section under one
    // name.
    spec.routeId = QString::fromUtf8(p.route);
    spec.module = module;
    spec.key = SectionClass::name();
    spec.title = QString::fromUtf8(s.title);
    spec.prompt = QString::fromUtf8(s.prompt);
    spec.listAt = s.listAt;
    // Taken only when fields() can be called without arguments. A class whose fields depend on the
    // radio, such as SecuritySection with its signing support, fails the test, and its `tune` has
    // to set the hook instead.
    if constexpr (requires { SectionClass::fields(); })
        spec.fields = [](const Caps&) { return SectionClass::fields(); };
    // The hooks outlive this call, so `get` is captured by value; it holds nothing but the
    // accessor pointer. read() has no `requires` test: a Section class without a fitting one does
    // not compile.
    spec.read = [get](const SectionPayload& payload) { return SectionClass::read(get(payload)); };
    // Tests for the common four-argument save. The hook's signature also carries the capabilities,
    // which this version ignores; a section that needs them sets its own hook in `tune`.
    if constexpr (requires(const AdminSettings& admin, AppDatabase& db, const Part& data, const ValuesMap& values) {
                      SectionClass::save(admin, db, data, values);
                  })
        spec.save = [get](const AdminSettings& admin, AppDatabase& db, const SectionPayload& payload,
                          const ValuesMap& values,
                          const Caps&) { return SectionClass::save(admin, db, get(payload), values); };
    // Optional form rules: SecuritySection declares adjust but no check, so just the first of
    // these two lines acts for it.
    if constexpr (requires { &SectionClass::adjust; }) spec.adjust = &SectionClass::adjust;
    if constexpr (requires { &SectionClass::check; }) spec.check = &SectionClass::check;
    // Runs after the defaults are set, so a hook assigned in `tune` replaces the one found above.
    // An empty function is skipped, because calling it would throw.
    if (tune) tune(spec);
    SettingsPageEntry row = page(p);
    row.section = std::move(spec);
    return row;
}

// Page values are positional: route, title, glyph, card, screen, routeAt, searchAt. For LoRa the
// 20 is its place among the routes and the 40 its place in the search; the 0 that opens the next
// braces is its place among the sections. Swapping two of the numbers still compiles, so a new
// entry needs its order checked.
QList<SettingsPageEntry> makeAll() {
    using enum SettingsCard;
    // All radio sections share one QML page and are told apart by their section description.
    const char* const sectionPage = "ConfigSectionPage";
    return {
        // The application's own pages.
        page({"app", "Приложение", 0xe429, application, "AppSettingsPage", 0, 0}, nullptr,
             {{"Тема", "Оформление", "Система, светлая, тёмная или чёрная (OLED)"},
              {"Цвет акцента", "Оформление", std::nullopt},
              {"Обращения ко мне", "Оформление", "Цвет упоминаний и ответов на ваше"},
              {"Ориентация экрана", std::nullopt, "Авто, книжная, альбомная, перевёрнутые"},
              {"Кэш карты", "Карта", "Просмотренные тайлы без сети, очистка"}}),
        page({"data", "Данные", 0xe1db, application, "DataSettingsPage", 280, 10}),
        page({"message-filter", "Фильтр сообщений", 0xef4f, application, "MessageFilterPage", 300, 30}),
        page({"mirror", "Зеркало", 0xe80b, application, "MirrorSettingsPage", 290, 20}),

        // The radio.
        section<LoraSection>({"lora", "LoRa", 0xebba, radio, sectionPage, 20, 40},
                             {0, "Настройка LoRa", "Your device may reboot after saving."}, &Config::lora,
                             [](ConfigSectionSpec& s) {
                                 // Capabilities reach the hook when the fields are asked for, not
                                 // when this table is built, so one table serves whichever radio
                                 // is connected.
                                 s.fields = [](const Caps& caps) {
                                     return LoraSection::fields(caps.firmware, caps.hwModel);
                                 };
                                 s.refreshesNodes = true;
                             }),
        page({"channels", "Каналы", 0xe8d4, radio, "ChannelsPage", 30, 50}),
        section<SecuritySection>({"security", "Безопасность", 0xe9e0, radio, sectionPage, 90, 60},
                                 {70, "Настройки безопасности", "Сохранить настройки безопасности?"}, &Config::security,
                                 [](ConfigSectionSpec& s) {
                                     // xeddsa may hold no value when the device has sent no
                                     // metadata; it is passed on as it is, for fields() to decide.
                                     s.fields = [](const Caps& caps) { return SecuritySection::fields(caps.xeddsa); };
                                     s.extraView = QStringLiteral("SecurityExtras");
                                 }),

        // The device.
        page({"user", "Пользователь", 0xe7ff, device, "UserConfigPage", 10, 70}),
        section<BluetoothSection>({"bluetooth", "Bluetooth", 0xe1a7, device, sectionPage, 80, 80},
                                  {60, "Настройка Bluetooth", "Сохранить настройки Bluetooth?"}, &Config::bluetooth),
        section<DeviceSection>({"device", "Устройство", 0xe322, device, sectionPage, 40, 90},
                               {10, "Настройка устройства", "Сохранить настройки устройства?"}, &Config::device,
                               [](ConfigSectionSpec& s) { s.extraView = QStringLiteral("DeviceExtras"); }),
        section<PositionSection>({"position", "Позиция", 0xe0c8, device, sectionPage, 50, 100},
                                 {20, "Настройка позиции", "Сохранить настройки позиции?"}, &Config::position,
                                 [](ConfigSectionSpec& s) { s.fixedPositionInline = true; }),
        section<PowerSection>({"power", "Питание", 0xe1a3, device, sectionPage, 60, 110},
                              {30, "Настройки питания", "Сохранить настройки питания?"}, &Config::power,
                              [](ConfigSectionSpec& s) {
                                  // The fields depend on both the hardware model and the node's
                                  // role, so the caller has to ask again when either changes.
                                  s.fields = [](const Caps& caps) {
                                      return PowerSection::fields(caps.hwModel, caps.role);
                                  };
                              }),
        section<NetworkSection>({"network", "Сеть", 0xe63e, device, sectionPage, 70, 120},
                                {40, "Настройка сети", "Сохранить настройки сети?"}, &Config::network,
                                [](ConfigSectionSpec& s) {
                                    s.fields = [](const Caps& caps) {
                                        return NetworkSection::fields(caps.hasEthernet, caps.hasWifi);
                                    };
                                    s.extraView = QStringLiteral("NetworkExtras");
                                }),
        section<DisplaySection>({"display", "Экран", 0xec08, device, sectionPage, 250, 130},
                                {50, "Настройки экрана", "Сохранить настройки экрана?"}, &Config::display),

        // The modules.
        section<MqttSection>({"mqtt", "MQTT", 0xe875, modules, sectionPage, 240, 140},
                             {80, "Настройка MQTT", "Сохранить настройки MQTT?"}, &ModuleConfig::mqtt,
                             [](ConfigSectionSpec& s) {
                                 s.fields = [](const Caps& caps) { return MqttSection::fields(caps.firmware); };
                                 // Replaces the save hook because MqttSection::save also takes the
                                 // firmware, which the common hook does not pass on. The payload
                                 // is read through module.mqtt() directly, as `get` is local to
                                 // section().
                                 s.save = [](const AdminSettings& admin, AppDatabase& db, const SectionPayload& payload,
                                             const ValuesMap& values, const Caps& caps) {
                                     return MqttSection::save(admin, db, payload.module.mqtt(), values, caps.firmware);
                                 };
                                 s.extraView = QStringLiteral("MqttExtras");
                             }),
        section<SerialSection>(
            {"serial", "Последовательный порт", 0xefe6, modules, sectionPage, 100, 150},
            {90, "Настройка последовательного порта", "Сохранить настройки последовательного порта?"},
            &ModuleConfig::serial, [](ConfigSectionSpec& s) { s.profileTitle = QStringLiteral("Серийный порт"); }),
        section<ExternalNotificationSection>(
            {"external-notification", "Внешние уведомления", 0xe7f7, modules, sectionPage, 110, 160},
            {100, "Настройка внешних уведомлений", "Сохранить настройки внешних уведомлений?"},
            &ModuleConfig::external_notification,
            [](ConfigSectionSpec& s) { s.extraView = QStringLiteral("ExternalNotificationExtras"); }),
        section<StoreForwardSection>({"store-forward", "Сохранить и переслать", 0xe168, modules, sectionPage, 120, 170},
                                     {110, "Настройка сохранения и пересылки", "Сохранить настройки Store & Forward?"},
                                     &ModuleConfig::store_forward,
                                     [](ConfigSectionSpec& s) {
                                         s.profileTitle = QStringLiteral("Хранение и пересылка");
                                         s.extraView = QStringLiteral("StoreForwardExtras");
                                     }),
        section<RangeTestSection>(
            {"range-test", "Тест дальности", 0xe1cb, modules, sectionPage, 130, 180},
            {120, "Настройка теста дальности", "Сохранить настройки теста дальности?"}, &ModuleConfig::range_test,
            [](ConfigSectionSpec& s) {
                // Fields and save both receive primaryPublic, so the form and the message written
                // from it go by the same fact about the primary channel; hasWifi matters to the
                // fields alone.
                s.fields = [](const Caps& caps) { return RangeTestSection::fields(caps.hasWifi, caps.primaryPublic); };
                s.save = [](const AdminSettings& admin, AppDatabase& db, const SectionPayload& payload,
                            const ValuesMap& values, const Caps& caps) {
                    return RangeTestSection::save(admin, db, payload.module.range_test(), values, caps.primaryPublic);
                };
                s.profileTitle = QStringLiteral("Проверка дальности");
                s.extraView = QStringLiteral("RangeTestExtras");
            }),
        section<TelemetrySection>(
            {"telemetry", "Телеметрия", 0xe4fc, modules, sectionPage, 140, 190},
            {130, "Настройки телеметрии", "Сохранить настройки телеметрии?"}, &ModuleConfig::telemetry,
            [](ConfigSectionSpec& s) {
                s.fields = [](const Caps& caps) { return TelemetrySection::fields(caps.firmware); };
            }),
        section<CannedMessageSection>(
            {"canned-messages", "Сохраненные сообщения", 0xef6c, modules, sectionPage, 150, 200},
            {140, "Конфигурация сохраненных сообщений", "Сохранить настройки сохраненных сообщений?"},
            &ModuleConfig::canned_message,
            [](ConfigSectionSpec& s) { s.extraView = QStringLiteral("CannedMessageExtras"); }),
        section<AudioSection>({"audio", "Звук", 0xe1b8, modules, sectionPage, 160, 210},
                              {150, "Настройка звука", "Сохранить настройки звука?"}, &ModuleConfig::audio),
        section<RemoteHardwareSection>(
            {"remote-hardware", "Удаленное оборудование", 0xe8c0, modules, sectionPage, 170, 220},
            {160, "Удаленное устройство", "Сохранить настройки удаленного оборудования?"},
            &ModuleConfig::remote_hardware),
        section<NeighborInfoSection>({"neighbor-info", "Информация о соседях", 0xe9f4, modules, sectionPage, 180, 230},
                                     {170, "Настройки соседей", "Сохранить настройки информации о соседях?"},
                                     &ModuleConfig::neighbor_info),
        section<AmbientLightingSection>(
            {"ambient-lighting", "Окружающее освещение", 0xe90f, modules, sectionPage, 190, 240},
            {180, "Настройка окружающего освещения", "Сохранить настройки окружающего освещения?"},
            &ModuleConfig::ambient_lighting,
            [](ConfigSectionSpec& s) { s.extraView = QStringLiteral("AmbientLightingExtras"); }),
        section<DetectionSensorSection>(
            {"detection-sensor", "Датчик обнаружения", 0xe51e, modules, sectionPage, 200, 250},
            {190, "Настройка датчика обнаружения", "Сохранить настройки датчика обнаружения?"},
            &ModuleConfig::detection_sensor),
        section<PaxCounterSection>({"pax-counter", "Счетчик прохожих", 0xe536, modules, sectionPage, 210, 260},
                                   {200, "Настройка счетчика прохожих", "Сохранить настройки счетчика прохожих?"},
                                   &ModuleConfig::paxcounter),
        section<TakSection>({"tak", "TAK", 0xea3f, modules, sectionPage, 220, 270},
                            {210, "Настройка TAK", "Сохранить настройки TAK?"}, &ModuleConfig::tak,
                            [](ConfigSectionSpec& s) { s.extraView = QStringLiteral("TakExtras"); }),
        section<TrafficManagementSection>(
            {"traffic-management", "Управление движением", 0xe565, modules, sectionPage, 230, 280},
            {220, "Настройка управления движением", "Сохранить настройки управления движением?"},
            &ModuleConfig::traffic_management,
            [](ConfigSectionSpec& s) {
                // Older firmware has another layout of this module: its page offers no fields.
                s.fields = [](const Caps& caps) {
                    // SecuritySection and others replace a hook that section() could not set; here
                    // fields() takes no arguments and was already wired, but the firmware test has
                    // to come first. An empty list leaves the page in the tree and the search,
                    // only without fields.
                    return TrafficManagementSection::supported(caps.firmware) ? TrafficManagementSection::fields()
                                                                              : FieldShapes{};
                };
                s.extraView = QStringLiteral("TrafficManagementExtras");
            }),

        // Maintenance.
        page({"admin", "Администрирование", 0xef3d, maintenance, "AdministrationPage", 260, 290}),
        page({"backup", "Резервная копия и восстановление", 0xe8ba, maintenance, "BackupPage", 270, 300}),

        // Support.
        page({"report", "Отправить отчёт разработчику", 0xe160, support, "ReportPage", 310, 310},
             "Журнал и сведения о приложении и ноде"),
    };
}

// Returns pointers into the list of settingspages::all(), so the entries are not copied and the
// caller must not delete them. `key` maps an entry to the number it is sorted by, lowest first.
template <class Key>
QList<const SettingsPageEntry*> ordered(Key key) {
    QList<const SettingsPageEntry*> pages;
    for (const SettingsPageEntry& spec : settingspages::all()) pages.append(&spec);
    // Entries with equal numbers keep their order from makeAll(), so a repeated place still gives
    // the same result on every run.
    std::stable_sort(pages.begin(), pages.end(),
                     [key](const SettingsPageEntry* a, const SettingsPageEntry* b) { return key(*a) < key(*b); });
    return pages;
}

// Copies the section descriptions out of the pages and drops pages without one. The sort by listAt
// gives an order unlike the table's: Security is the second section in the table, but its 70 puts
// it after Bluetooth with 60.
QList<ConfigSectionSpec> makeSections() {
    QList<ConfigSectionSpec> sections;
    for (const SettingsPageEntry& spec : settingspages::all())
        if (spec.section) sections.append(*spec.section);
    std::stable_sort(sections.begin(), sections.end(),
                     [](const ConfigSectionSpec& a, const ConfigSectionSpec& b) { return a.listAt < b.listAt; });
    return sections;
}

}  // namespace

namespace settingspages {

// Built at the first call and only once, even when threads race for it. The pointers given out by
// byRoute() and the two orderings rely on this list staying in place. makeAll() must not call back
// into this function, since the list is still being initialised then.
const QList<SettingsPageEntry>& all() {
    static const QList<SettingsPageEntry> pages = makeAll();
    return pages;
}

// Compares the bare segment, case included: "canned-messages" matches, "/settings/canned-messages"
// does not. An unknown id gives null, which the caller has to test.
const SettingsPageEntry* byRoute(const QString& routeId) {
    for (const SettingsPageEntry& spec : all())
        if (spec.routeId == routeId) return &spec;
    return nullptr;
}

// Starts with app (0), user (10), lora (20), channels (30), device (40), though these belong to
// three different cards.
QList<const SettingsPageEntry*> inRouteOrder() {
    return ordered([](const SettingsPageEntry& spec) { return spec.routeAt; });
}

// Starts with app (0), data (10), mirror (20), message-filter (30); the table itself lists the
// last two the other way round.
QList<const SettingsPageEntry*> inSearchOrder() {
    return ordered([](const SettingsPageEntry& spec) { return spec.searchAt; });
}

}  // namespace settingspages

namespace configsections {

// The first call also builds the page table if nothing has asked for it yet. These are copies, so
// a pointer from here is never equal to the address of the section inside a page entry.
const QList<ConfigSectionSpec>& all() {
    static const QList<ConfigSectionSpec> sections = makeSections();
    return sections;
}

// Finds section pages only: "channels" gives null here, although settingspages::byRoute() knows
// it.
const ConfigSectionSpec* byRoute(const QString& routeId) {
    for (const ConfigSectionSpec& spec : all())
        if (spec.routeId == routeId) return &spec;
    return nullptr;
}

// The key is the Section class's name(), not the route id, and counts only together with the flag:
// "serial" is found with module true. The flag keeps sections of Config and ModuleConfig apart, so
// a name used in both would not be mixed up.
const ConfigSectionSpec* byKey(const QString& key, bool module) {
    for (const ConfigSectionSpec& spec : all())
        if (spec.key == key && spec.module == module) return &spec;
    return nullptr;
}

QString fixedPositionGroup() { return QStringLiteral("Устройство GPS"); }

}  // namespace configsections
