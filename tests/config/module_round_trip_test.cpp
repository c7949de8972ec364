// Every module section read and written back without edits gives the received message back
// byte for byte, also with enumeration numbers the schema does not list and fields it does not
// name (apart from the substitutions each section reads: MQTT defaults, pax thresholds,
// traffic management switches).
#include "config/ambient_lighting_section.h"
#include "config/audio_section.h"
#include "config/canned_message_section.h"
#include "config/detection_sensor_section.h"
#include "config/external_notification_section.h"
#include "config/mqtt_section.h"
#include "config/neighbor_info_section.h"
#include "config/pax_counter_section.h"
#include "config/range_test_section.h"
#include "config/remote_hardware_section.h"
#include "config/serial_section.h"
#include "config/store_forward_section.h"
#include "config/tak_section.h"
#include "config/telemetry_section.h"
#include "config/traffic_management_section.h"
#include "config_fixture.h"

namespace {

// Runs the read and apply functions of the module sections back to back on unedited values and
// compares the serialized bytes. variants turns one message into two or three inputs: the message
// as received, a copy with an extra field, and, when tag and number pairs are given, a copy with
// those numbers put in. roundTrip then takes each input through both functions. The tests only
// choose messages whose contents a section could be tempted to normalise, and wrap apply in a
// lambda where it needs a further argument.
template <class T>
QList<T> variants(const T& message, std::initializer_list<std::pair<int, int>> unlisted = {}) {
    // Tag 900 plays the field that the schema does not name; it survives only if apply builds on
    // the message it is given.
    QList<T> list{received(message), withUnlisted(received(message), 900, 4242)};
    T odd = received(message);
    // The pairs accumulate in one message, so {5, 44} and {7, 33} are tested together and not as
    // two variants.
    for (const auto& [tag, number] : unlisted) odd = withUnlisted(odd, tag, number);
    // Without pairs the copy would equal the first entry, so it is left out.
    if (unlisted.size() > 0) list.append(odd);
    return list;
}

// Read and Apply are template parameters so that plain functions and lambdas both fit; apply must
// be callable with just the message and the values.
template <class T, class Read, class Apply>
void roundTrip(const QList<T>& messages, Read read, Apply apply) {
    for (const T& message : messages) {
        const T applied = apply(message, read(message));
        // Hex keeps a mismatch readable, and EXPECT lets the remaining variants run after a
        // failure.
        EXPECT_EQ(bytesOf(applied).toHex(), bytesOf(message).toHex()) << message.GetTypeName();
    }
}

TEST(ModuleRoundTripTest, Mqtt) {
    durazodaze::ModuleConfig_MQTTConfig mqtt;
    mqtt.set_enabled(true);
    mqtt.set_address("broker.example.net:8883");
    mqtt.set_username("u");
    mqtt.set_password("p");
    mqtt.set_root("msh/RU");
    mqtt.set_map_reporting_enabled(false);
    mqtt.mutable_map_report_settings()->set_publish_interval_secs(3600);
    mqtt.mutable_map_report_settings()->set_position_precision(14);
    // Leaves out the address, the login and the switches, but like the first message it sets the
    // root, the interval and the precision.
    durazodaze::ModuleConfig_MQTTConfig bare;
    bare.set_root("r");
    bare.mutable_map_report_settings()->set_publish_interval_secs(7200);
    bare.mutable_map_report_settings()->set_position_precision(12);
    // apply also needs a firmware version, which is fixed here to fit the two-argument call in
    // roundTrip.
    const auto apply = [](const auto& m, const ValuesMap& v) {
        return MqttSection::apply(m, v, QStringLiteral("2.8.0"));
    };
    roundTrip(variants(mqtt), &MqttSection::read, apply);
    roundTrip(variants(bare), &MqttSection::read, apply);
}

TEST(ModuleRoundTripTest, Serial) {
    durazodaze::ModuleConfig_SerialConfig serial;
    serial.set_enabled(true);
    serial.set_baud(durazodaze::ModuleConfig_SerialConfig_Serial_Baud_BAUD_57600);
    serial.set_timeout(0);
    serial.set_mode(durazodaze::ModuleConfig_SerialConfig_Serial_Mode_NMEA);
    // A stored number outside the schema must come back as it was, even though the same kind of
    // number is refused when it arrives as an edit.
    roundTrip(variants(serial, {{5, 44}, {7, 33}}), &SerialSection::read, &SerialSection::apply);
}

TEST(ModuleRoundTripTest, NotificationStoreForwardRangeTelemetry) {
    durazodaze::ModuleConfig_ExternalNotificationConfig notification;
    // 1500 ms is not among the offered durations and still must not be moved to a neighbouring
    // one.
    notification.set_output_ms(1500);
    notification.set_use_i2s_as_buzzer(true);
    roundTrip(variants(notification), &ExternalNotificationSection::read, &ExternalNotificationSection::apply);

    durazodaze::ModuleConfig_StoreForwardConfig storeForward;
    storeForward.set_records(0);
    storeForward.set_history_return_window(240);
    roundTrip(variants(storeForward), &StoreForwardSection::read, &StoreForwardSection::apply);

    durazodaze::ModuleConfig_RangeTestConfig range;
    range.set_enabled(true);
    range.set_clear_on_reboot(true);
    // The last argument has to be false: with true, apply switches the range test off and the
    // bytes would differ.
    roundTrip(variants(range), &RangeTestSection::read,
              [](const auto& m, const ValuesMap& v) { return RangeTestSection::apply(m, v, false); });

    durazodaze::ModuleConfig_TelemetryConfig telemetry;
    telemetry.set_device_update_interval(600);
    telemetry.set_health_screen_enabled(true);
    telemetry.set_air_quality_screen_enabled(false);
    roundTrip(variants(telemetry), &TelemetrySection::read, &TelemetrySection::apply);
}

TEST(ModuleRoundTripTest, CannedAudioHardwareNeighbours) {
    durazodaze::ModuleConfig_CannedMessageConfig canned;
    canned.set_enabled(true);
    canned.set_allow_input_source("_any");
    canned.set_inputbroker_event_cw(durazodaze::ModuleConfig_CannedMessageConfig_InputEventChar_UP);
    roundTrip(variants(canned, {{6, 99}, {7, 98}}), &CannedMessageSection::read, &CannedMessageSection::apply);

    durazodaze::ModuleConfig_AudioConfig audio;
    audio.set_codec2_enabled(true);
    audio.set_bitrate(durazodaze::ModuleConfig_AudioConfig_Audio_Baud_CODEC2_700B);
    roundTrip(variants(audio, {{3, 61}}), &AudioSection::read, &AudioSection::apply);

    durazodaze::ModuleConfig_RemoteHardwareConfig hardware;
    hardware.set_enabled(true);
    // Six pins with long names also exceed the four pins and 14 name bytes that an edit would
    // leave, so normalising on read or apply would show up here.
    for (int i = 0; i < 6; ++i) {
        auto* pin = hardware.add_available_pins();
        pin->set_gpio_pin(300 + i);  // beyond the editor's range: kept as it came while unedited
        pin->set_name("очень длинное имя контакта");
    }
    // The pairs given to variants reach top-level fields only, so an unlisted type inside a pin is
    // set by hand on the first pin.
    durazodaze::ModuleConfig_RemoteHardwareConfig withOddType = received(hardware);
    *withOddType.mutable_available_pins(0) = withUnlisted(withOddType.available_pins(0), 3, 7);
    roundTrip(variants(hardware) << withOddType, &RemoteHardwareSection::read, &RemoteHardwareSection::apply);

    durazodaze::ModuleConfig_NeighborInfoConfig neighbour;
    // Zero is shown to the user as a default interval but must be written back as zero.
    neighbour.set_update_interval(0);
    roundTrip(variants(neighbour), &NeighborInfoSection::read, &NeighborInfoSection::apply);
}

TEST(ModuleRoundTripTest, LightingSensorPaxTakTraffic) {
    durazodaze::ModuleConfig_AmbientLightingConfig lighting;
    lighting.set_red(255);
    lighting.set_current(10);
    roundTrip(variants(lighting), &AmbientLightingSection::read, &AmbientLightingSection::apply);

    durazodaze::ModuleConfig_DetectionSensorConfig sensor;
    sensor.set_name("дверь");
    sensor.set_detection_trigger_type(durazodaze::ModuleConfig_DetectionSensorConfig_TriggerType_RISING_EDGE);
    roundTrip(variants(sensor, {{7, 12}}), &DetectionSensorSection::read, &DetectionSensorSection::apply);

    // Both thresholds are set because read replaces unset ones with -80, which apply would then
    // write into the message.
    durazodaze::ModuleConfig_PaxcounterConfig pax;
    pax.set_wifi_threshold(-70);
    pax.set_ble_threshold(-90);
    roundTrip(variants(pax), &PaxCounterSection::read, &PaxCounterSection::apply);

    durazodaze::ModuleConfig_TAKConfig tak;
    tak.set_team(durazodaze::Team(3));
    roundTrip(variants(tak, {{1, 40}, {2, 41}}), &TakSection::read, &TakSection::apply);

    // Window and packet count are both non-zero on purpose: with just one of them the rate limit
    // reads as off and apply clears the other.
    durazodaze::ModuleConfig_TrafficManagementConfig traffic;
    traffic.set_position_min_interval_secs(900);
    traffic.set_rate_limit_window_secs(60);
    traffic.set_rate_limit_max_packets(20);
    traffic.set_unknown_packet_threshold(0);
    roundTrip(variants(traffic), &TrafficManagementSection::read, &TrafficManagementSection::apply);
}

}  // namespace
