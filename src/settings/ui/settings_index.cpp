#include "settings/ui/settings_index.h"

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

namespace {

// The capabilities the index builds every section with: a device that has everything, so that
// fields which depend on the device are all found.
constexpr const char* kFirmware = "99.0.0";
constexpr bool kHasEthernet = true;
constexpr bool kHasWifi = true;
constexpr int kHwModel = 0;
constexpr bool kPrimaryPublic = false;
constexpr int kRole = 0;
constexpr bool kXeddsa = true;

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
    const QString firmware = QString::fromLatin1(kFirmware);
    auto section = [](const char* route, const char* title, std::function<FieldShapes()> fields) {
        return IndexedSection{utf8(route), utf8(title), std::move(fields)};
    };
    return {
        section("lora", "Настройка LoRa", [=] { return LoraSection::fields(firmware, kHwModel); }),
        section("device", "Настройка устройства", [] { return DeviceSection::fields(); }),
        section("position", "Настройка позиции", [] { return PositionSection::fields(); }),
        section("power", "Настройки питания", [] { return PowerSection::fields(kHwModel, kRole); }),
        section("network", "Настройка сети", [] { return NetworkSection::fields(kHasEthernet, kHasWifi); }),
        section("bluetooth", "Настройка Bluetooth", [] { return BluetoothSection::fields(); }),
        section("security", "Настройки безопасности", [] { return SecuritySection::fields(kXeddsa); }),
        section("serial", "Настройка последовательного порта", [] { return SerialSection::fields(); }),
        section("external-notification", "Настройка внешних уведомлений",
                [] { return ExternalNotificationSection::fields(); }),
        section("store-forward", "Настройка сохранения и пересылки", [] { return StoreForwardSection::fields(); }),
        section("range-test", "Настройка теста дальности",
                [] { return RangeTestSection::fields(kHasWifi, kPrimaryPublic); }),
        section("telemetry", "Настройки телеметрии", [=] { return TelemetrySection::fields(firmware); }),
        section("canned-messages", "Конфигурация сохраненных сообщений", [] { return CannedMessageSection::fields(); }),
        section("audio", "Настройка звука", [] { return AudioSection::fields(); }),
        section("remote-hardware", "Удаленное устройство", [] { return RemoteHardwareSection::fields(); }),
        section("neighbor-info", "Настройки соседей", [] { return NeighborInfoSection::fields(); }),
        section("ambient-lighting", "Настройка окружающего освещения", [] { return AmbientLightingSection::fields(); }),
        section("detection-sensor", "Настройка датчика обнаружения", [] { return DetectionSensorSection::fields(); }),
        section("pax-counter", "Настройка счетчика прохожих", [] { return PaxCounterSection::fields(); }),
        section("tak", "Настройка TAK", [] { return TakSection::fields(); }),
        section("traffic-management", "Настройка управления движением",
                [=] {
                    return TrafficManagementSection::supported(firmware) ? TrafficManagementSection::fields()
                                                                         : FieldShapes{};
                }),
        section("mqtt", "Настройка MQTT", [=] { return MqttSection::fields(firmware); }),
        section("display", "Настройки экрана", [] { return DisplaySection::fields(); }),
    };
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
