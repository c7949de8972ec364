// The module sections other than MQTT.
#include "config/ambient_lighting_section.h"
#include "config/audio_section.h"
#include "config/canned_message_section.h"
#include "config/choice_field_shape.h"
#include "config/detection_sensor_section.h"
#include "config/external_notification_section.h"
#include "config/neighbor_info_section.h"
#include "config/pax_counter_section.h"
#include "config/pin_list_field_shape.h"
#include "config/range_test_section.h"
#include "config/remote_hardware_section.h"
#include "config/serial_section.h"
#include "config/settings_form.h"
#include "config/store_forward_section.h"
#include "config/tak_section.h"
#include "config/telemetry_section.h"
#include "config/traffic_management_section.h"
#include "config_fixture.h"

namespace {

// Checks, section by section, which fields and choices are shown, how edits are corrected and what
// apply writes into the stored message. Most tests build a message, read it into a ValuesMap,
// change keys and then ask the shapes or apply about the result. The helpers look up a choice
// field, its final entry and the visible keys; the lookup gives null for a key that is not a
// choice field, so callers must pass a fitting key. Where a section reacts to edits, a
// SettingsForm runs its adjust hook on each set, which makes the order of the set calls part of
// the test.
std::shared_ptr<const ChoiceFieldShape> moduleChoice(const FieldShapes& shapes, const char* key) {
    return std::dynamic_pointer_cast<const ChoiceFieldShape>(findShape(shapes, QString::fromLatin1(key)));
}

// A stored value outside the offers is added at the end of the list, so looking at the last entry
// is enough to find it. The values are passed along because the list depends on them.
ChoiceEntry lastChoice(const FieldShapes& shapes, const char* key, const ValuesMap& values) {
    return moduleChoice(shapes, key)->choices(values).last();
}

// Keeps the order of the shapes, so an expectation on the result also fixes the order in which
// fields appear.
QStringList shownKeys(const FieldShapes& shapes, const ValuesMap& values) {
    QStringList keys;
    for (const FieldShapePtr& shape : shapes) {
        if (shape->visible(values)) keys << shape->key();
    }
    return keys;
}

TEST(ModuleSectionsTest, StoredValuesOutsideTheOffers) {
    durazodaze::ModuleConfig_SerialConfig serial;
    // The stored values in this test lie outside the regular offers, and each must still be shown
    // with a readable label.
    serial.set_timeout(2);
    EXPECT_EQ(lastChoice(SerialSection::fields(), "timeout", SerialSection::read(serial)),
              (ChoiceEntry{QStringLiteral("2 с"), 2}));

    durazodaze::ModuleConfig_ExternalNotificationConfig notification;
    notification.set_output_ms(1500);
    notification.set_nag_timeout(120);
    const ValuesMap values = ExternalNotificationSection::read(notification);
    const FieldShapes shapes = ExternalNotificationSection::fields();
    // Milliseconds stay as they are, while seconds are turned into the larger unit where they fit:
    // 120 becomes two minutes, and further down 600 becomes ten minutes and 45 stays in seconds.
    EXPECT_EQ(lastChoice(shapes, "outputMs", values), (ChoiceEntry{QStringLiteral("1500 мс"), 1500}));
    EXPECT_EQ(lastChoice(shapes, "nagTimeout", values), (ChoiceEntry{QStringLiteral("2 минуты"), 120}));

    durazodaze::ModuleConfig_TelemetryConfig telemetry;
    telemetry.set_device_update_interval(600);
    const ValuesMap telemetryValues = TelemetrySection::read(telemetry);
    const FieldShapes telemetryShapes = TelemetrySection::fields(QStringLiteral("2.7.13"));
    EXPECT_EQ(lastChoice(telemetryShapes, "deviceUpdateInterval", telemetryValues),
              (ChoiceEntry{QStringLiteral("10 минут"), 600}));
    // Here zero is labelled as not set, unlike the neighbour interval, where zero is shown under a
    // default duration.
    EXPECT_EQ(moduleChoice(telemetryShapes, "environmentUpdateInterval")->labelOf(0, telemetryValues),
              QStringLiteral("Не задан"));

    durazodaze::ModuleConfig_DetectionSensorConfig sensor;
    sensor.set_minimum_broadcast_secs(45);
    EXPECT_EQ(
        lastChoice(DetectionSensorSection::fields(), "minimumBroadcastSecs", DetectionSensorSection::read(sensor)),
        (ChoiceEntry{QStringLiteral("45 секунд"), 45}));

    durazodaze::ModuleConfig_SerialConfig mode;
    mode.set_mode(durazodaze::ModuleConfig_SerialConfig_Serial_Mode_LOGTEXT);
    EXPECT_EQ(moduleChoice(SerialSection::fields(), "mode")->labelOf(10, {}), QStringLiteral("LOGTEXT"));
}

TEST(ModuleSectionsTest, SerialKeepsUnlistedEnumNumbers) {
    durazodaze::ModuleConfig_SerialConfig serial;
    serial.set_baud(durazodaze::ModuleConfig_SerialConfig_Serial_Baud_BAUD_9600);
    ValuesMap values = SerialSection::read(received(serial));
    // 77 is no listed baud rate, so apply keeps the stored 9600. The refusal is limited to that
    // one key: the echo switch from the same map is still written.
    values.insert(QStringLiteral("baud"), 77);
    values.insert(QStringLiteral("echo"), true);
    const auto applied = SerialSection::apply(serial, values);
    EXPECT_EQ(applied.baud(), durazodaze::ModuleConfig_SerialConfig_Serial_Baud_BAUD_9600);
    EXPECT_TRUE(applied.echo());
}

TEST(ModuleSectionsTest, HiddenValuesAreWrittenBack) {
    durazodaze::ModuleConfig_ExternalNotificationConfig notification;
    notification.set_use_pwm(true);
    notification.set_active(true);
    ValuesMap values = ExternalNotificationSection::read(notification);
    const FieldShapes shapes = ExternalNotificationSection::fields();
    // Visibility is a matter of display. read puts hidden values in the map all the same, and
    // apply writes them from there, so hiding a field does not lose what the radio had stored.
    EXPECT_FALSE(findShape(shapes, QStringLiteral("usePwm"))->visible(values));
    EXPECT_FALSE(findShape(shapes, QStringLiteral("active"))->visible(values));
    values.insert(QStringLiteral("enabled"), true);
    const auto applied = ExternalNotificationSection::apply(notification, values);
    EXPECT_TRUE(applied.use_pwm());
    EXPECT_TRUE(applied.active());
    // The map now has the module switched on and a buzzer pin set, and with that the PWM switch
    // appears.
    values.insert(QStringLiteral("outputBuzzer"), 5);
    EXPECT_TRUE(findShape(shapes, QStringLiteral("usePwm"))->visible(values));

    durazodaze::ModuleConfig_StoreForwardConfig storeForward;
    storeForward.set_records(50);
    storeForward.set_is_server(true);
    ValuesMap sf = StoreForwardSection::read(storeForward);
    // With the module off just its switch is shown, although is_server and records are stored and
    // the next line still writes the 50 back.
    EXPECT_EQ(shownKeys(StoreForwardSection::fields(), sf), QStringList{QStringLiteral("enabled")});
    EXPECT_EQ(StoreForwardSection::apply(storeForward, sf).records(), 50u);
    // is_server is already true here; the note also needs the module to be on, and the later steps
    // show that it needs both.
    EXPECT_FALSE(StoreForwardSection::showServerNote(sf));
    sf.insert(QStringLiteral("enabled"), true);
    EXPECT_EQ(shownKeys(StoreForwardSection::fields(), sf).size(), 6);
    EXPECT_TRUE(StoreForwardSection::showServerNote(sf));
    sf.insert(QStringLiteral("isServer"), false);
    EXPECT_FALSE(StoreForwardSection::showServerNote(sf));

    durazodaze::ModuleConfig_AudioConfig audio;
    audio.set_ptt_pin(12);
    ValuesMap audioValues = AudioSection::read(audio);
    // The same rule as above for audio: the pin is out of sight while the codec is off, but apply
    // must not reset it to 0.
    EXPECT_EQ(shownKeys(AudioSection::fields(), audioValues), QStringList{QStringLiteral("codec2Enabled")});
    EXPECT_EQ(AudioSection::apply(audio, audioValues).ptt_pin(), 12u);

    durazodaze::ModuleConfig_DetectionSensorConfig sensor;
    sensor.set_name("door");
    const ValuesMap sensorValues = DetectionSensorSection::read(sensor);
    EXPECT_EQ(shownKeys(DetectionSensorSection::fields(), sensorValues), QStringList{QStringLiteral("enabled")});
    EXPECT_EQ(DetectionSensorSection::apply(sensor, sensorValues).name(), "door");
}

TEST(ModuleSectionsTest, RangeTestOnAPublicPrimaryChannel) {
    durazodaze::ModuleConfig_RangeTestConfig range;
    range.set_enabled(true);
    range.set_sender(30);
    range.set_clear_on_reboot(true);
    const ValuesMap values = RangeTestSection::read(range);
    // The second argument marks a public primary channel, and with it no field of the section can
    // be edited, not even those that are otherwise free.
    for (const FieldShapePtr& shape : RangeTestSection::fields(true, true))
        EXPECT_FALSE(shape->enabled(values)) << shape->key().toStdString();
    // On a public primary channel apply forces enabled to false whatever the values say, and
    // leaves the other settings alone so that they are still there on a private channel.
    const auto applied = RangeTestSection::apply(range, values, true);
    EXPECT_FALSE(applied.enabled());
    EXPECT_EQ(applied.sender(), 30u);
    EXPECT_TRUE(applied.clear_on_reboot());
    // The same message and values with false keep enabled on, so the flag alone causes the change.
    EXPECT_TRUE(RangeTestSection::apply(range, values, false).enabled());
    // With the second argument false, the first one alone decides whether the save field can be
    // edited.
    EXPECT_FALSE(findShape(RangeTestSection::fields(false, false), QStringLiteral("save"))->enabled(values));
    EXPECT_TRUE(findShape(RangeTestSection::fields(true, false), QStringLiteral("save"))->enabled(values));
}

TEST(ModuleSectionsTest, TelemetryByFirmware) {
    const ValuesMap values = TelemetrySection::read(durazodaze::ModuleConfig_TelemetryConfig());
    const FieldShapes older = TelemetrySection::fields(QStringLiteral("2.7.12"));
    const FieldShapes newer = TelemetrySection::fields(QStringLiteral("2.7.13"));
    // 2.7.13 adds one field, the device telemetry switch. From then on the device interval is
    // hidden until that switch is on; before that there is no switch and the interval is visible
    // from the start.
    EXPECT_EQ(older.size(), 10);
    EXPECT_EQ(newer.size(), 11);
    EXPECT_TRUE(findShape(older, QStringLiteral("deviceUpdateInterval"))->visible(values));
    EXPECT_FALSE(findShape(newer, QStringLiteral("deviceUpdateInterval"))->visible(values));
    ValuesMap on = values;
    on.insert(QStringLiteral("deviceTelemetryEnabled"), true);
    EXPECT_TRUE(findShape(newer, QStringLiteral("deviceUpdateInterval"))->visible(on));

    durazodaze::ModuleConfig_TelemetryConfig stored;
    stored.set_device_telemetry_enabled(true);
    stored.set_health_measurement_enabled(true);
    // apply takes no firmware version, so it cannot leave out fields that the older form does not
    // show.
    const auto applied = TelemetrySection::apply(stored, TelemetrySection::read(stored));
    EXPECT_TRUE(applied.device_telemetry_enabled());  // written back on firmware without its switch
    EXPECT_TRUE(applied.health_measurement_enabled());
}

TEST(ModuleSectionsTest, CannedMessagePresets) {
    durazodaze::ModuleConfig_CannedMessageConfig canned;
    canned.set_enabled(true);
    canned.set_allow_input_source("rotEnc1");
    const FieldShapes shapes = CannedMessageSection::fields();
    // The adjust hook is what fills in pins and events; without it, choosing a preset would change
    // just the preset value.
    SettingsForm form(shapes, CannedMessageSection::read(canned), &CannedMessageSection::adjust);
    // Preset 1 switches up/down on and rotary off and writes the three pins and three events
    // checked below.
    form.set(QStringLiteral("preset"), 1);
    EXPECT_TRUE(form.dirty());
    const auto expect = [&](const char* key, const FieldValue& value) {
        EXPECT_EQ(form.value(QString::fromLatin1(key)), value) << key;
    };
    expect("updown1Enabled", true);
    expect("rotary1Enabled", false);
    expect("inputbrokerPinA", 4);
    expect("inputbrokerPinB", 10);
    expect("inputbrokerPinPress", 9);
    expect("inputbrokerEventCw", 18);
    expect("inputbrokerEventCcw", 17);
    expect("inputbrokerEventPress", 10);
    // With a preset chosen the pin fields are read-only, and the next step shows that a value set
    // past that lock is replaced as well.
    EXPECT_FALSE(findShape(shapes, QStringLiteral("inputbrokerPinA"))->enabled(form.values()));
    // Locked: an edit while the preset is chosen is overwritten again.
    form.set(QStringLiteral("inputbrokerPinA"), 33);
    expect("inputbrokerPinA", 4);

    form.set(QStringLiteral("preset"), 2);
    // Preset 2 sets the pins and events to zero, so nothing from preset 1 is left behind.
    for (const char* key : {"inputbrokerPinA", "inputbrokerPinB", "inputbrokerPinPress", "inputbrokerEventCw",
                            "inputbrokerEventCcw", "inputbrokerEventPress"})
        expect(key, 0);
    expect("updown1Enabled", false);

    // Two steps are needed: the manual setting takes over whatever is in the map, so going there
    // straight from preset 2 would leave zeros.
    form.set(QStringLiteral("preset"), 1);
    form.set(QStringLiteral("preset"), 0);  // manual keeps the preset's values and unlocks them
    expect("inputbrokerPinB", 10);
    EXPECT_TRUE(findShape(shapes, QStringLiteral("inputbrokerPinA"))->enabled(form.values()));
    EXPECT_FALSE(findShape(shapes, QStringLiteral("rotary1Enabled"))->enabled(form.values()));  // up/down is on

    const auto applied = CannedMessageSection::apply(canned, form.values());
    // Event 18, written by preset 1 as the clockwise event, is DOWN.
    EXPECT_EQ(applied.inputbroker_event_cw(), durazodaze::ModuleConfig_CannedMessageConfig_InputEventChar_DOWN);
    EXPECT_TRUE(applied.enabled());
    EXPECT_EQ(applied.allow_input_source(), "rotEnc1");
    // The preset is not recognised from the stored values: a message with exactly the pins and
    // events of preset 1 reads back as manual, and its fields can be edited.
    EXPECT_EQ(CannedMessageSection::read(applied).value(QStringLiteral("preset")), FieldValue(0));

    // An event number that is no input event becomes NONE.
    ValuesMap odd = form.values();
    odd.insert(QStringLiteral("inputbrokerEventPress"), 99);
    EXPECT_EQ(CannedMessageSection::apply(canned, odd).inputbroker_event_press(),
              durazodaze::ModuleConfig_CannedMessageConfig_InputEventChar_NONE);

    // Both stored on: both read-only.
    canned.set_rotary1_enabled(true);
    canned.set_updown1_enabled(true);
    // Each switch locks the other while it is on, so two stored as on lock each other.
    const ValuesMap both = CannedMessageSection::read(canned);
    EXPECT_FALSE(findShape(shapes, QStringLiteral("rotary1Enabled"))->enabled(both));
    EXPECT_FALSE(findShape(shapes, QStringLiteral("updown1Enabled"))->enabled(both));
}

TEST(ModuleSectionsTest, AudioBitrates) {
    durazodaze::ModuleConfig_AudioConfig audio;
    audio.set_codec2_enabled(true);
    audio.set_bitrate(durazodaze::ModuleConfig_AudioConfig_Audio_Baud_CODEC2_700);
    const ValuesMap values = AudioSection::read(audio);
    // CODEC2_700 has the number 7 in the map, and the list shows it last, labelled with that bare
    // number.
    EXPECT_EQ(values.value(QStringLiteral("bitrate")), FieldValue(7));
    const FieldShapes shapes = AudioSection::fields();
    EXPECT_EQ(moduleChoice(shapes, "bitrate")->options().size(), 9);
    EXPECT_EQ(lastChoice(shapes, "bitrate", values), (ChoiceEntry{QStringLiteral("7"), 7}));
    EXPECT_EQ(AudioSection::apply(audio, values).bitrate(), durazodaze::ModuleConfig_AudioConfig_Audio_Baud_CODEC2_700);
    ValuesMap b = values;
    // 8 is a known bitrate and is taken over; 55 is not, so apply falls back to the stored
    // CODEC2_700.
    b.insert(QStringLiteral("bitrate"), 8);
    EXPECT_EQ(AudioSection::apply(audio, b).bitrate(), durazodaze::ModuleConfig_AudioConfig_Audio_Baud_CODEC2_700B);
    b.insert(QStringLiteral("bitrate"), 55);
    EXPECT_EQ(AudioSection::apply(audio, b).bitrate(), durazodaze::ModuleConfig_AudioConfig_Audio_Baud_CODEC2_700);
}

TEST(ModuleSectionsTest, PinListIsNormalisedOnEdit) {
    const auto shape = std::dynamic_pointer_cast<const PinListFieldShape>(
        findShape(RemoteHardwareSection::fields(), QStringLiteral("availablePins")));
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->pinTypes(), (ChoiceEntries{{QStringLiteral("UNKNOWN"), 0},
                                                {QStringLiteral("DIGITAL_READ"), 1},
                                                {QStringLiteral("DIGITAL_WRITE"), 2}}));
    // Each of the ten letters takes two bytes in UTF-8, which tells a limit in bytes from one in
    // characters.
    const QString twenty = QStringLiteral("абвгдеёжзи");  // 20 bytes
    RemotePins six;
    // One list covers the limits at once: a GPIO number above the range, one below it, a name that
    // is too long, and two pins more than are kept.
    six.pins = {{300, twenty, 1},
                {-3, QStringLiteral("b"), 2},
                {3, QStringLiteral("c"), 0},
                {4, QStringLiteral("d"), 1},
                {5, QStringLiteral("e"), 1},
                {6, QStringLiteral("f"), 1}};
    // The first four pins are kept in order. 300 is clamped to 255 and -3 to 0, and the name is
    // cut to seven letters, which is exactly 14 bytes; the pin types stay as they were.
    const RemotePins normalized = shape->normalize(six).toPins();
    ASSERT_EQ(normalized.pins.size(), 4);
    EXPECT_EQ(normalized.pins[0].gpio, 255);
    EXPECT_EQ(normalized.pins[0].name, QStringLiteral("абвгдеё"));
    EXPECT_LE(normalized.pins[0].name.toUtf8().size(), 14);
    EXPECT_EQ(normalized.pins[1].gpio, 0);
    EXPECT_EQ(normalized.pins[1].type, 2);

    // Read from the radio: not normalised until edited.
    durazodaze::ModuleConfig_RemoteHardwareConfig hardware;
    for (int i = 0; i < 6; ++i) {
        auto* pin = hardware.add_available_pins();
        pin->set_gpio_pin(i);
        pin->set_name("p" + std::to_string(i));
        pin->set_type(durazodaze::RemoteHardwarePinType(i % 3));
    }
    const ValuesMap values = RemoteHardwareSection::read(hardware);
    // read must pass on all six pins, otherwise opening and saving the form without edits would
    // drop two of them.
    EXPECT_EQ(values.value(QStringLiteral("availablePins")).toPins().pins.size(), 6);
    SettingsForm form(RemoteHardwareSection::fields(), values);
    RemotePins swapped = values.value(QStringLiteral("availablePins")).toPins();
    // Swapping two pins makes the list differ from the stored one, so set normalises it. That
    // leaves four of the six pins, with p1 now in front.
    std::swap(swapped.pins[0], swapped.pins[1]);
    form.set(QStringLiteral("availablePins"), swapped);
    EXPECT_TRUE(form.dirty());
    const auto applied = RemoteHardwareSection::apply(hardware, form.values());
    ASSERT_EQ(applied.available_pins_size(), 4);
    EXPECT_EQ(applied.available_pins(0).name(), "p1");

    // 9 is no listed pin type. As an edit it is written as 0, while an unlisted type that came
    // from the radio and was not edited is kept.
    RemotePins oddType{{{7, QStringLiteral("x"), 9}}};
    form.set(QStringLiteral("availablePins"), oddType);
    EXPECT_EQ(int(RemoteHardwareSection::apply(hardware, form.values()).available_pins(0).type()), 0);
}

TEST(ModuleSectionsTest, NeighbourAndPaxIntervalsShowUnsetAsAnEntry) {
    durazodaze::ModuleConfig_NeighborInfoConfig neighbour;
    neighbour.set_enabled(true);
    ValuesMap values = NeighborInfoSection::read(neighbour);
    const auto interval = moduleChoice(NeighborInfoSection::fields(), "updateInterval");
    // With nothing stored, the default entry itself takes the value 0, so the selection matches
    // and no extra entry for 0 is needed.
    EXPECT_EQ(interval->choices(values).first(), (ChoiceEntry{QStringLiteral("4 часа"), 0}));
    EXPECT_EQ(interval->choices(values).size(), 9);
    // Showing zero as four hours must not turn it into 14400 in the message.
    EXPECT_EQ(NeighborInfoSection::apply(neighbour, values).update_interval(), 0u);
    // Once a real interval is set, the same default entry goes back to its own value of 14400, and
    // 3600, which is not among the offers, is added at the end.
    values.insert(QStringLiteral("updateInterval"), 3600);
    EXPECT_EQ(interval->choices(values).last(), (ChoiceEntry{QStringLiteral("1 час"), 3600}));
    EXPECT_EQ(interval->choices(values).first(), (ChoiceEntry{QStringLiteral("4 часа"), 14400}));

    durazodaze::ModuleConfig_PaxcounterConfig pax;
    ValuesMap paxValues = PaxCounterSection::read(pax);
    // An unset threshold is read as -80. Unlike the interval, this substitute is written back by
    // apply, so the message changes from unset to -80.
    EXPECT_EQ(paxValues.value(QStringLiteral("wifiThreshold")), FieldValue(-80));
    EXPECT_EQ(paxValues.value(QStringLiteral("bleThreshold")), FieldValue(-80));
    const auto paxInterval = moduleChoice(PaxCounterSection::fields(), "paxcounterUpdateInterval");
    // The default entry is not first in this list: one hour stands at index 2 and takes over the
    // value 0 there.
    EXPECT_EQ(paxInterval->choices(paxValues)[2], (ChoiceEntry{QStringLiteral("1 час"), 0}));
    paxValues.insert(QStringLiteral("enabled"), true);
    const auto applied = PaxCounterSection::apply(pax, paxValues);
    EXPECT_EQ(applied.wifi_threshold(), -80);
    EXPECT_EQ(applied.ble_threshold(), -80);
    EXPECT_EQ(applied.paxcounter_update_interval(), 0u);
    paxValues.insert(QStringLiteral("paxcounterUpdateInterval"), 600);
    EXPECT_EQ(paxInterval->choices(paxValues).last(), (ChoiceEntry{QStringLiteral("10 минут"), 600}));
}

TEST(ModuleSectionsTest, AmbientLightingDetectionAndTak) {
    const ValuesMap colour{{QStringLiteral("red"), 255}, {QStringLiteral("green"), 128}, {QStringLiteral("blue"), 0}};
    // Opaque alpha comes first, then red, green and blue: FF, 255 as FF, 128 as 80 and 0 as 00.
    EXPECT_EQ(AmbientLightingSection::argb(colour), 0xFFFF8000u);

    const auto name = findShape(DetectionSensorSection::fields(), QStringLiteral("name"));
    // Eleven Cyrillic letters at two bytes each plus two hyphens and a digit give 25 bytes.
    const QString long25 = QStringLiteral("датчик-двери-1");  // 25 bytes
    ASSERT_EQ(long25.toUtf8().size(), 25);
    const QString cut = name->normalize(long25).toText();
    EXPECT_LE(cut.toUtf8().size(), 19);
    // The cut has to fall between characters: half a letter would decode to a replacement
    // character and no longer match the start of the original. Ten characters fit exactly, 12 + 1
    // + 6 = 19 bytes.
    EXPECT_TRUE(long25.startsWith(cut));

    durazodaze::ModuleConfig_TAKConfig tak;
    tak.set_team(durazodaze::Team(5));
    ValuesMap takValues = TakSection::read(tak);
    takValues.insert(QStringLiteral("role"), 2);
    auto applied = TakSection::apply(tak, takValues);
    EXPECT_EQ(int(applied.team()), 5);
    EXPECT_EQ(int(applied.role()), 2);
    // Team 40 is not listed, so the stored team 5 is kept, whereas the listed role 2 was accepted
    // above.
    takValues.insert(QStringLiteral("team"), 40);
    applied = TakSection::apply(tak, takValues);
    EXPECT_EQ(int(applied.team()), 5);
    EXPECT_EQ(TakSection::fields().size(), 2);
}

TEST(ModuleSectionsTest, TrafficManagement) {
    const FieldShapes shapes = TrafficManagementSection::fields();
    // The on switch and the four feature switches have no fields in the message: read derives them
    // from the numbers, and adjust and apply turn them back into numbers.
    SettingsForm form(shapes, TrafficManagementSection::read(durazodaze::ModuleConfig_TrafficManagementConfig()),
                      &TrafficManagementSection::adjust, &TrafficManagementSection::check);
    EXPECT_EQ(form.value(QStringLiteral("on")), FieldValue(false));
    EXPECT_EQ(shownKeys(shapes, form.values()), QStringList{QStringLiteral("on")});
    form.set(QStringLiteral("on"), true);
    // Turning the section on reveals the four feature switches, but not their numbers, which wait
    // for their own switch.
    EXPECT_EQ(shownKeys(shapes, form.values()),
              (QStringList{QStringLiteral("on"), QStringLiteral("positionDedup"), QStringLiteral("nodeinfoDirect"),
                           QStringLiteral("rateLimit"), QStringLiteral("dropUnknown")}));
    // Just the window gets a starting value. The packet count stays 0, and the check refuses to
    // save until the user has entered one.
    form.set(QStringLiteral("rateLimit"), true);
    EXPECT_EQ(form.value(QStringLiteral("rateLimitWindowSecs")), FieldValue(60));
    EXPECT_EQ(form.value(QStringLiteral("rateLimitMaxPackets")), FieldValue(0));
    EXPECT_EQ(form.formError(),
              std::optional<QString>(QStringLiteral("Для ограничения скорости задайте и окно, и число пакетов.")));
    form.set(QStringLiteral("rateLimitMaxPackets"), 20);
    EXPECT_TRUE(form.canSave());
    // Switching a feature on replaces its zero with a starting value, 18000 here and 10 for the
    // unknown packets.
    form.set(QStringLiteral("positionDedup"), true);
    EXPECT_EQ(form.value(QStringLiteral("positionMinIntervalSecs")), FieldValue(18000));
    form.set(QStringLiteral("dropUnknown"), true);
    EXPECT_EQ(form.value(QStringLiteral("unknownPacketThreshold")), FieldValue(10));
    // Zero numbers are how the message says off, so switching the section off has to clear all
    // five, including those set by hand.
    form.set(QStringLiteral("on"), false);
    for (const char* key : {"positionMinIntervalSecs", "nodeinfoDirectResponseMaxHops", "rateLimitWindowSecs",
                            "rateLimitMaxPackets", "unknownPacketThreshold"})
        EXPECT_EQ(form.value(QString::fromLatin1(key)), FieldValue(0)) << key;

    durazodaze::ModuleConfig_TrafficManagementConfig stored;
    stored.set_position_min_interval_secs(900);
    ValuesMap values = TrafficManagementSection::read(stored);
    // adjust runs once, after both inserts, so it sees the switch on with 900 still in place. A
    // number that is not zero is kept and not replaced by the starting value.
    values.insert(QStringLiteral("positionDedup"), false);
    values.insert(QStringLiteral("positionDedup"), true);
    TrafficManagementSection::adjust(values);
    EXPECT_EQ(values.value(QStringLiteral("positionMinIntervalSecs")), FieldValue(900));

    durazodaze::ModuleConfig_TrafficManagementConfig packetsOnly;
    // A lone packet count is enough for the section to read as on, but a rate limit needs both
    // numbers, so its switch reads as off and apply then writes the 20 back as 0.
    packetsOnly.set_rate_limit_max_packets(20);
    const ValuesMap read = TrafficManagementSection::read(packetsOnly);
    EXPECT_EQ(read.value(QStringLiteral("on")), FieldValue(true));
    EXPECT_EQ(read.value(QStringLiteral("rateLimit")), FieldValue(false));
    EXPECT_EQ(TrafficManagementSection::apply(packetsOnly, read).rate_limit_max_packets(), 0u);

    EXPECT_FALSE(TrafficManagementSection::supported(QStringLiteral("2.7.15")));
    EXPECT_TRUE(TrafficManagementSection::supported(QStringLiteral("2.8.0")));
    // A version with just two parts must be understood as well.
    EXPECT_TRUE(TrafficManagementSection::supported(QStringLiteral("3.0")));
}

}  // namespace
