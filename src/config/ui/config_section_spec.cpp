/*
 * Builds the table of radio settings pages: for each section its route, its texts, and the
 * functions that build its fields, read its values from a payload and save them. The plain
 * template derives the common parts from the Section class, radio and moduleSpec set the two kinds
 * apart, and makeAll then replaces or adds hooks where a page depends on the device's
 * capabilities. The table is made on the first call of all() and stays unchanged, so the pointers
 * from byRoute remain valid while the program runs. The controller uses such a row to bind, fill
 * and save its page.
 */
#include "config/ui/config_section_spec.h"

#include "app/provider_container.h"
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
#include "core/radio/radio_session.h"

namespace {

using Caps = DeviceCapabilities;

// A radio section whose field builder takes nothing and whose model has no hooks.
template <class Section, class Get>
ConfigSectionSpec plain(const QString& routeId, bool module, const char* title, const char* prompt, Get get) {
    // The get callable picks the section's own part out of a SectionPayload. It is copied into the
    // read and save closures, which live as long as the table, so it must not refer to local
    // variables. Whether Section::fields() can be called without arguments is decided at compile
    // time; where it cannot, fields stays unset here and makeAll has to assign it.
    ConfigSectionSpec spec;
    spec.routeId = routeId;
    spec.module = module;
    // The key is the name under which the controller asks RadioConfig for the stored section. The
    // route id serves addresses only and may differ from it.
    spec.key = Section::name();
    spec.title = QString::fromUtf8(title);
    spec.prompt = QString::fromUtf8(prompt);
    // Sections whose fields depend on the radio set their own builder.
    if constexpr (requires { Section::fields(); }) spec.fields = [](const Caps&) { return Section::fields(); };
    // Turns the section's part of the payload into form values. The controller uses this both to
    // fill a new form and to notice that the stored section has changed.
    spec.read = [get](const SectionPayload& payload) { return Section::read(get(payload)); };
    // A compile-time test: the default save is set only if Section::save accepts the settings, the
    // database, the payload part and the values. The call inside the test is never run. The
    // default ignores the capabilities, so a section whose save needs one gets its own closure in
    // makeAll, as MQTT and the range test do.
    if constexpr (requires(const AdminSettings& admin, AppDatabase& db, const ValuesMap& values) {
                      Section::save(admin, db, get(SectionPayload{}), values);
                  })
        spec.save = [get](const AdminSettings& admin, AppDatabase& db, const SectionPayload& payload,
                          const ValuesMap& values,
                          const Caps&) { return Section::save(admin, db, get(payload), values); };
    return spec;
}

// For a section of the radio itself, one name serves as both route id and key. The false flag
// makes the controller read config() and not moduleConfig().
template <class Section, class Get>
ConfigSectionSpec radio(const char* title, const char* prompt, Get get) {
    return plain<Section>(Section::name(), false, title, prompt, get);
}

// For a module the route id is written out by hand, apart from the storage key that plain takes
// from Section::name(). The true flag sends the controller to moduleConfig().
template <class Section, class Get>
ConfigSectionSpec moduleSpec(const char* routeId, const char* title, const char* prompt, Get get) {
    return plain<Section>(QString::fromUtf8(routeId), true, title, prompt, get);
}

// Each append stores a copy, so a row's hooks must be set before it is appended; a later change to
// the local variable would not reach the table. Route ids must be unique, because byRoute returns
// the first match.
QList<ConfigSectionSpec> makeAll() {
    QList<ConfigSectionSpec> all;

    // The radio's sections.
    ConfigSectionSpec lora = radio<LoraSection>("Настройка LoRa", "Your device may reboot after saving.",
                                                [](const SectionPayload& p) { return p.config.lora(); });
    // Replaces or supplies the field builder with one that gets the radio's firmware and hardware
    // model. The controller calls it once, when it makes the form.
    lora.fields = [](const Caps& caps) { return LoraSection::fields(caps.firmware, caps.hwModel); };
    // The controller passes adjust and check to the SettingsForm together with the fields and
    // values; rows that do not set them leave both at their defaults.
    lora.adjust = &LoraSection::adjust;
    lora.check = &LoraSection::check;
    // A new modem setting changes what the node hears: its node list is downloaded again.
    lora.afterSave = [](ProviderContainer& container) { container.radioProvider().refreshNodes(); };
    all.append(lora);

    ConfigSectionSpec device = radio<DeviceSection>("Настройка устройства", "Сохранить настройки устройства?",
                                                    [](const SectionPayload& p) { return p.config.device(); });
    device.extras = SectionExtras::device;
    all.append(device);

    ConfigSectionSpec position = radio<PositionSection>("Настройка позиции", "Сохранить настройки позиции?",
                                                        [](const SectionPayload& p) { return p.config.position(); });
    // The only row with this flag. It makes the controller name the group from
    // fixedPositionGroup() and work out whether the fixed position card shows.
    position.fixedPositionInline = true;
    all.append(position);

    ConfigSectionSpec power = radio<PowerSection>("Настройки питания", "Сохранить настройки питания?",
                                                  [](const SectionPayload& p) { return p.config.power(); });
    // The fields depend on the hardware model and on the device's role, while reading and saving
    // stay as plain set them.
    power.fields = [](const Caps& caps) { return PowerSection::fields(caps.hwModel, caps.role); };
    all.append(power);

    ConfigSectionSpec network = radio<NetworkSection>("Настройка сети", "Сохранить настройки сети?",
                                                      [](const SectionPayload& p) { return p.config.network(); });
    // Which fields appear depends on the network hardware: the builder is told separately about
    // Ethernet and Wi-Fi.
    network.fields = [](const Caps& caps) { return NetworkSection::fields(caps.hasEthernet, caps.hasWifi); };
    network.check = &NetworkSection::check;
    network.extras = SectionExtras::network;
    all.append(network);

    // Rows appended as built, like this one, rely wholly on plain: their Section must offer
    // fields() without arguments and a save with the four common arguments, or those hooks would
    // stay empty.
    all.append(radio<DisplaySection>("Настройки экрана", "Сохранить настройки экрана?",
                                     [](const SectionPayload& p) { return p.config.display(); }));
    all.append(radio<BluetoothSection>("Настройка Bluetooth", "Сохранить настройки Bluetooth?",
                                       [](const SectionPayload& p) { return p.config.bluetooth(); }));

    ConfigSectionSpec security = radio<SecuritySection>("Настройки безопасности", "Сохранить настройки безопасности?",
                                                        [](const SectionPayload& p) { return p.config.security(); });
    // Only the xeddsa capability reaches the field builder; the save does not get it.
    security.fields = [](const Caps& caps) { return SecuritySection::fields(caps.xeddsa); };
    security.adjust = &SecuritySection::adjust;
    security.extras = SectionExtras::security;
    all.append(security);

    // The modules.
    auto mqttPart = [](const SectionPayload& p) { return p.module.mqtt(); };
    // The getter has a name because it is used twice, for reading inside moduleSpec and for the
    // save below. Both must take the same part of the payload, or the save would start from
    // another section's stored values.
    ConfigSectionSpec mqtt = moduleSpec<MqttSection>("mqtt", "Настройка MQTT", "Сохранить настройки MQTT?", mqttPart);
    mqtt.fields = [](const Caps& caps) { return MqttSection::fields(caps.firmware); };
    // Set by hand because this save also takes the firmware. That comes from the capabilities
    // handed over at the time of saving, which may be newer than those the fields were built from.
    mqtt.save = [mqttPart](const AdminSettings& admin, AppDatabase& db, const SectionPayload& payload,
                           const ValuesMap& values, const Caps& caps) {
        return MqttSection::save(admin, db, mqttPart(payload), values, caps.firmware);
    };
    mqtt.adjust = &MqttSection::adjust;
    mqtt.extras = SectionExtras::mqtt;
    all.append(mqtt);

    all.append(moduleSpec<SerialSection>("serial", "Настройка последовательного порта",
                                         "Сохранить настройки последовательного порта?",
                                         [](const SectionPayload& p) { return p.module.serial(); }));

    ConfigSectionSpec notification = moduleSpec<ExternalNotificationSection>(
        "external-notification", "Настройка внешних уведомлений", "Сохранить настройки внешних уведомлений?",
        [](const SectionPayload& p) { return p.module.external_notification(); });
    notification.extras = SectionExtras::externalNotification;
    all.append(notification);

    ConfigSectionSpec storeForward = moduleSpec<StoreForwardSection>(
        "store-forward", "Настройка сохранения и пересылки", "Сохранить настройки Store & Forward?",
        [](const SectionPayload& p) { return p.module.store_forward(); });
    storeForward.extras = SectionExtras::storeForward;
    all.append(storeForward);

    auto rangePart = [](const SectionPayload& p) { return p.module.range_test(); };
    // As with MQTT, one getter serves both reading and the save below.
    ConfigSectionSpec rangeTest = moduleSpec<RangeTestSection>("range-test", "Настройка теста дальности",
                                                               "Сохранить настройки теста дальности?", rangePart);
    // The fields depend on Wi-Fi and on primaryPublic, whereas the save needs only primaryPublic.
    // Both take it from DeviceCapabilities, so the page and the save follow the same rule.
    rangeTest.fields = [](const Caps& caps) { return RangeTestSection::fields(caps.hasWifi, caps.primaryPublic); };
    rangeTest.save = [rangePart](const AdminSettings& admin, AppDatabase& db, const SectionPayload& payload,
                                 const ValuesMap& values, const Caps& caps) {
        return RangeTestSection::save(admin, db, rangePart(payload), values, caps.primaryPublic);
    };
    rangeTest.extras = SectionExtras::rangeTest;
    all.append(rangeTest);

    ConfigSectionSpec telemetry =
        moduleSpec<TelemetrySection>("telemetry", "Настройки телеметрии", "Сохранить настройки телеметрии?",
                                     [](const SectionPayload& p) { return p.module.telemetry(); });
    // Firmware affects only which fields are offered here; the save is the common one from plain.
    telemetry.fields = [](const Caps& caps) { return TelemetrySection::fields(caps.firmware); };
    all.append(telemetry);

    ConfigSectionSpec canned = moduleSpec<CannedMessageSection>(
        "canned-messages", "Конфигурация сохраненных сообщений", "Сохранить настройки сохраненных сообщений?",
        [](const SectionPayload& p) { return p.module.canned_message(); });
    // This row has an adjust hook but no check.
    canned.adjust = &CannedMessageSection::adjust;
    canned.extras = SectionExtras::cannedMessage;
    all.append(canned);

    all.append(moduleSpec<AudioSection>("audio", "Настройка звука", "Сохранить настройки звука?",
                                        [](const SectionPayload& p) { return p.module.audio(); }));
    all.append(moduleSpec<RemoteHardwareSection>("remote-hardware", "Удаленное устройство",
                                                 "Сохранить настройки удаленного оборудования?",
                                                 [](const SectionPayload& p) { return p.module.remote_hardware(); }));
    all.append(moduleSpec<NeighborInfoSection>("neighbor-info", "Настройки соседей",
                                               "Сохранить настройки информации о соседях?",
                                               [](const SectionPayload& p) { return p.module.neighbor_info(); }));

    ConfigSectionSpec ambient = moduleSpec<AmbientLightingSection>(
        "ambient-lighting", "Настройка окружающего освещения", "Сохранить настройки окружающего освещения?",
        [](const SectionPayload& p) { return p.module.ambient_lighting(); });
    ambient.extras = SectionExtras::ambientLighting;
    all.append(ambient);

    all.append(moduleSpec<DetectionSensorSection>("detection-sensor", "Настройка датчика обнаружения",
                                                  "Сохранить настройки датчика обнаружения?",
                                                  [](const SectionPayload& p) { return p.module.detection_sensor(); }));
    // Route, key and payload part are three separate names: the address segment "pax-counter"
    // leads to this row, the stored section is found by PaxCounterSection::name(), and the values
    // come from paxcounter().
    all.append(moduleSpec<PaxCounterSection>("pax-counter", "Настройка счетчика прохожих",
                                             "Сохранить настройки счетчика прохожих?",
                                             [](const SectionPayload& p) { return p.module.paxcounter(); }));

    ConfigSectionSpec tak = moduleSpec<TakSection>("tak", "Настройка TAK", "Сохранить настройки TAK?",
                                                   [](const SectionPayload& p) { return p.module.tak(); });
    tak.extras = SectionExtras::tak;
    all.append(tak);

    ConfigSectionSpec traffic = moduleSpec<TrafficManagementSection>(
        "traffic-management", "Настройка управления движением", "Сохранить настройки управления движением?",
        [](const SectionPayload& p) { return p.module.traffic_management(); });
    // Older firmware has another layout of this module: its page offers no fields.
    traffic.fields = [](const Caps& caps) {
        // Takes the place of the builder plain set, which would offer the fields on any firmware.
        // With the empty list the controller still makes a form, one without fields.
        return TrafficManagementSection::supported(caps.firmware) ? TrafficManagementSection::fields() : FieldShapes{};
    };
    // The hooks are set whatever the firmware is, since the table is built before any device is
    // known; only the builder above looks at the capabilities.
    traffic.adjust = &TrafficManagementSection::adjust;
    traffic.check = &TrafficManagementSection::check;
    traffic.extras = SectionExtras::trafficManagement;
    all.append(traffic);

    return all;
}

}  // namespace

namespace configsections {

const QList<ConfigSectionSpec>& all() {
    // Built once, on the first call, and const from then on, so references and pointers to its
    // rows can be kept.
    static const QList<ConfigSectionSpec> specs = makeAll();
    return specs;
}

// Compares the whole route id, case included. The caller passes just the last segment of the
// address, not the full path.
const ConfigSectionSpec* byRoute(const QString& routeId) {
    for (const ConfigSectionSpec& spec : all())
        if (spec.routeId == routeId) return &spec;
    // Null is an ordinary answer: the controller then stays without a section and waits for
    // another address.
    return nullptr;
}

// This text is matched against a group of the position form to place the card, so it must change
// together with that group's title.
QString fixedPositionGroup() { return QStringLiteral("Устройство GPS"); }

}  // namespace configsections
