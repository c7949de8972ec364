// The device, position, power, network, display and Bluetooth sections.
#include "config/bluetooth_section.h"
#include "config/choice_field_shape.h"
#include "config/device_section.h"
#include "config/display_section.h"
#include "config/network_section.h"
#include "config/position_section.h"
#include "config/power_section.h"
#include "config/settings_form.h"
#include "config_fixture.h"
#include "core/proto/message_builders.h"

#include <cmath>
#include <limits>

namespace {

// The cast gives a null pointer if the shape is not a choice field. Callers use the result
// directly, so the key must name a choice field of the given section.
std::shared_ptr<const ChoiceFieldShape> choice(const FieldShapes& shapes, const QString& key) {
    return std::dynamic_pointer_cast<const ChoiceFieldShape>(findShape(shapes, key));
}

// Leaves out the labels and keeps the order, so a test can compare the offered values with a plain
// list.
QList<int> valuesOfChoices(const ChoiceEntries& entries) {
    QList<int> values;
    for (const ChoiceEntry& e : entries) values << e.value;
    return values;
}

QStringList keysOf(const FieldShapes& shapes) {
    QStringList keys;
    for (const FieldShapePtr& shape : shapes) keys << shape->key();
    return keys;
}

// ---- Device ------------------------------------------------------------------------------------

TEST(DeviceSectionTest, PhoneTimeZone) {
    // POSIX counts offsets west of Greenwich as positive, so the number has the opposite sign to
    // the name in angle brackets. For -(3 * 3600 + 1800) seconds the name is -0330 and the number
    // is 3:30. Minutes appear only when they are not zero.
    const std::pair<int, const char*> cases[] = {
        {3 * 3600, "<+03>-3"},
        {-5 * 3600, "<-05>5"},
        {5 * 3600 + 1800, "<+0530>-5:30"},
        {-(3 * 3600 + 1800), "<-0330>3:30"},
        {0, "<+00>-0"},
        {14 * 3600, "<+14>-14"},
    };
    for (const auto& [offset, text] : cases)
        EXPECT_EQ(DeviceSection::posixTz(offset), QString::fromLatin1(text)) << offset;
    // The result depends on the time zone of the machine, so only the bracket that opens the name
    // can be checked.
    EXPECT_TRUE(DeviceSection::phoneTz().startsWith(QLatin1Char('<')));
}

TEST(DeviceSectionTest, RetiredRolesAndShortIntervals) {
    durazodaze::Config_DeviceConfig device;
    // A retired role is replaced on reading: the form gets 1, Client Mute, and not the stored
    // value. Likewise 900 seconds is too short an interval and is read as 10800, three hours.
    device.set_role(durazodaze::Config_DeviceConfig_Role_ROUTER_CLIENT);
    device.set_node_info_broadcast_secs(900);
    device.set_led_heartbeat_disabled(true);
    device = received(device);
    const ValuesMap values = DeviceSection::read(device);
    EXPECT_EQ(values.value(QStringLiteral("role")), FieldValue(1));
    EXPECT_EQ(values.value(QStringLiteral("nodeInfoBroadcastSecs")), FieldValue(10800));
    // The switch is the reverse of the stored field: a disabled heartbeat reads as an off switch,
    // and turning the switch on writes false.
    EXPECT_EQ(values.value(QStringLiteral("ledHeartbeat")), FieldValue(false));
    const FieldShapes shapes = DeviceSection::fields();
    EXPECT_EQ(choice(shapes, QStringLiteral("role"))->labelOf(1, values), QStringLiteral("Client Mute"));
    EXPECT_EQ(choice(shapes, QStringLiteral("nodeInfoBroadcastSecs"))->labelOf(10800, values),
              QStringLiteral("3 часа"));

    ValuesMap edited = values;
    edited.insert(QStringLiteral("ledHeartbeat"), true);
    const durazodaze::Config_DeviceConfig applied = DeviceSection::apply(device, edited);
    // Neither the role nor the interval was touched in the form, yet saving writes the replaced
    // values. The retired role therefore leaves the node with the first save of this section.
    EXPECT_EQ(applied.role(), durazodaze::Config_DeviceConfig_Role_CLIENT_MUTE);
    EXPECT_EQ(applied.node_info_broadcast_secs(), 10800u);
    EXPECT_FALSE(applied.led_heartbeat_disabled());
    // The field has explicit presence, so false is sent as a set value and not left out.
    EXPECT_TRUE(applied.has_led_heartbeat_disabled());
}

TEST(DeviceSectionTest, RoleTexts) {
    durazodaze::Config_DeviceConfig device;
    // Unlike the retired role above, this one is kept as it is. The options do not offer 4, but
    // choices() adds the current value at the end so that the form can show it.
    device.set_role(durazodaze::Config_DeviceConfig_Role_REPEATER);
    const ValuesMap values = DeviceSection::read(device);
    const auto role = choice(DeviceSection::fields(), QStringLiteral("role"));
    EXPECT_EQ(role->choices(values).last(), (ChoiceEntry{QStringLiteral("Repeater"), 4}));
    const QString help = role->helpFor(4).value_or(QString());
    EXPECT_TRUE(help.startsWith(QStringLiteral("Устаревшая инфраструктурная роль")));
    // The deprecation notice is attached to the role's own help after a blank line, so both texts
    // reach the user.
    EXPECT_TRUE(help.endsWith(QStringLiteral(
        "\n\nThis role is deprecated. Select a Router-based role to keep this node on a supported configuration.")));
    EXPECT_TRUE(role->helpFor(2)->contains(QStringLiteral("mountain top only.  Not to be used")));
    EXPECT_TRUE(role->warnFor(2)->startsWith(QStringLiteral("The Router roles")));
    // Both router roles share one warning text, while the plain client role has none.
    EXPECT_EQ(role->warnFor(11), role->warnFor(2));
    EXPECT_TRUE(role->warnFor(12)->startsWith(QStringLiteral("Switching to Client Base")));
    EXPECT_EQ(role->warnFor(0), std::nullopt);
    // The order is the one shown to the user and not the numeric one. The values 3 and 4 are
    // missing: they can only come from a node that already has them.
    EXPECT_EQ(valuesOfChoices(role->options()), (QList<int>{0, 1, 8, 5, 9, 6, 7, 10, 2, 11, 12}));
}

// ---- Position ----------------------------------------------------------------------------------

TEST(PositionSectionTest, FlagsAsSwitches) {
    durazodaze::Config_PositionConfig position;
    // 0x0B is 8 + 2 + 1, so three switches are on. The bit 1024 has no switch of its own and is
    // there to show that apply() keeps bits which the form does not know.
    position.set_position_flags(0x0B | 1024);
    position = received(position);
    ValuesMap values = PositionSection::read(position);
    for (const int bit : PositionSection::flagBits()) {
        const bool on = bit == 1 || bit == 2 || bit == 8;
        EXPECT_EQ(values.value(PositionSection::flagKey(bit)), FieldValue(on)) << bit;
    }
    values.insert(PositionSection::flagKey(2), false);
    // Only the bit of the changed switch goes: 0x0B without 2 is 0x09, and 1024 is carried over
    // from the stored section.
    EXPECT_EQ(PositionSection::apply(position, values).position_flags(), 0x09u | 1024u);

    // Flag 1 off hides its dependants, whose values are still written as they stand.
    const FieldShapes shapes = PositionSection::fields();
    values.insert(PositionSection::flagKey(1), false);
    values.insert(PositionSection::flagKey(4), true);
    EXPECT_FALSE(findShape(shapes, PositionSection::flagKey(2))->visible(values));
    EXPECT_FALSE(findShape(shapes, PositionSection::flagKey(4))->visible(values));
    // With 1 and 2 off, and 4 and 8 on, the result is 0x0C. Hiding a switch changes only what is
    // shown, so its value is not cleared on saving.
    EXPECT_EQ(PositionSection::apply(position, values).position_flags(), 0x0Cu | 1024u);
    EXPECT_TRUE(
        findShape(shapes, PositionSection::flagKey(1))->help()->startsWith(QStringLiteral("Необязательные поля")));
}

TEST(PositionSectionTest, OddDistancesAndIntervalsStayVisible) {
    durazodaze::Config_PositionConfig position;
    // A distance that is not among the regular offers. It is added as the last entry, which keeps
    // the form from showing another distance than the stored one.
    position.set_broadcast_smart_minimum_distance(12);
    position.set_position_broadcast_smart_enabled(true);
    const ValuesMap values = PositionSection::read(position);
    const FieldShapes shapes = PositionSection::fields();
    const ChoiceEntries distances = choice(shapes, QStringLiteral("broadcastSmartMinimumDistance"))->choices(values);
    EXPECT_EQ(distances.size(), 30);
    EXPECT_EQ(distances.last(), (ChoiceEntry{QStringLiteral("12 м"), 12}));
    // Visibility follows other values of the form: the smart interval shows because smart
    // broadcast is on, and the GPS interval stays hidden with the GPS mode left at its default. A
    // map with only the mode is enough to ask about the pin.
    EXPECT_TRUE(findShape(shapes, QStringLiteral("broadcastSmartMinimumIntervalSecs"))->visible(values));
    EXPECT_FALSE(findShape(shapes, QStringLiteral("gpsUpdateInterval"))->visible(values));
    EXPECT_TRUE(findShape(shapes, QStringLiteral("rxGpio"))->visible({{QStringLiteral("gpsMode"), 1}}));
}

class FixedPositionTest : public NodeDbFixture {};

TEST_F(FixedPositionTest, StoredOnlyOnceAcknowledged) {
    durazodaze::Config_PositionConfig stored;
    stored.set_fixed_position(true);
    stored.set_position_broadcast_secs(3600);
    {
        ScriptedRadio radio;
        // No position means that the fixed position is to be removed. With a position, as in the
        // second block, the set message is sent instead.
        QFuture<bool> done = PositionSection::setFixed(radio.admin(), *db, stored, std::nullopt);
        ASSERT_TRUE(finishes(done));
        EXPECT_TRUE(done.result());
        const QList<durazodaze::AdminMessage> sent = radio.messages();
        ASSERT_EQ(sent.size(), 1);  // no refresh request
        EXPECT_TRUE(sent.first().remove_fixed_position());
        // After the acknowledgement the local copy is updated from the section passed in: only the
        // fixed flag changes, and the broadcast interval of 3600 seconds stays.
        const auto blobRow = blob(QStringLiteral("config.position"));
        ASSERT_TRUE(blobRow);
        const auto config = fromBuffer<durazodaze::Config>(blobRow->data);
        EXPECT_FALSE(config.position().fixed_position());
        EXPECT_EQ(config.position().position_broadcast_secs(), 3600u);
    }
    {
        // An empty condition deletes all rows. Without this the blob stored by the first block
        // would still be there and the last check could not tell who wrote it.
        awaitResult(db->configBlobs().remove(SqlExpr()));
        ScriptedRadio radio;
        // A timeout gives false and not an exception. The message was sent, but without an
        // acknowledgement the database must not claim a state that the node may not have.
        radio.result = DeliveryResult(DeliveryStatus::timeout);
        const durazodaze::Position here = makePosition({.latitudeI = 557500000, .longitudeI = 376000000});
        QFuture<bool> done = PositionSection::setFixed(radio.admin(), *db, stored, here);
        ASSERT_TRUE(finishes(done));
        EXPECT_FALSE(done.result());
        EXPECT_EQ(radio.messages().first().set_fixed_position().latitude_i(), 557500000);
        EXPECT_FALSE(blob(QStringLiteral("config.position")));
    }
}

// ---- Power -------------------------------------------------------------------------------------

TEST(PowerSectionTest, FieldsByProcessorFamily) {
    // Fields offered for each hardware model below, in the order in which they are expected once
    // the extra ones are taken out.
    const QStringList always{QStringLiteral("shutdownOn"), QStringLiteral("onBatteryShutdownAfterSecs"),
                             QStringLiteral("sdsSecs"), QStringLiteral("minWakeSecs"),
                             QStringLiteral("deviceBatteryInaAddress")};
    struct Case {
        int hwModel;
        int role;
        QStringList extra;
    };
    // Model 9 offers power saving only with role 5. Model 53 adds the Bluetooth wait, model 43
    // adds all four extra fields, and the unknown model 0 gets only the common ones.
    const Case cases[] = {
        {9, 5, {QStringLiteral("isPowerSaving")}},
        {9, 0, {}},
        {53, 0, {QStringLiteral("waitBluetoothSecs")}},
        {0, 0, {}},
        {43,
         0,
         {QStringLiteral("isPowerSaving"), QStringLiteral("waitBluetoothSecs"), QStringLiteral("adcOn"),
          QStringLiteral("adcMultiplierOverride")}},
    };
    for (const Case& c : cases) {
        QStringList keys = keysOf(PowerSection::fields(c.hwModel, c.role));
        // Each extra key must be found and is taken out, so the comparison afterwards proves that
        // nothing else was added and that the common fields kept their order.
        for (const QString& key : c.extra) EXPECT_TRUE(keys.removeOne(key)) << c.hwModel << " " << key.toStdString();
        EXPECT_EQ(keys, always) << c.hwModel;
    }
    EXPECT_EQ(PowerSection::family(9), std::optional<QString>(QStringLiteral("nrf52840")));
    EXPECT_EQ(PowerSection::family(53), std::optional<QString>(QStringLiteral("esp32-c3")));
    // A model without a known family gives no value, which is why model 0 ends up with just the
    // common fields.
    EXPECT_EQ(PowerSection::family(0), std::nullopt);
}

TEST(PowerSectionTest, SwitchesOverNumbers) {
    // The stored numbers are zero, which reads as switched off. The number fields still get usable
    // values, 1800 seconds and 2.0, so turning a switch on never starts from zero.
    durazodaze::Config_PowerConfig power;
    ValuesMap values = PowerSection::read(power);
    EXPECT_EQ(values.value(QStringLiteral("shutdownOn")), FieldValue(false));
    EXPECT_EQ(values.value(QStringLiteral("onBatteryShutdownAfterSecs")), FieldValue(1800));
    EXPECT_EQ(values.value(QStringLiteral("adcOn")), FieldValue(false));
    EXPECT_EQ(values.value(QStringLiteral("adcMultiplierOverride")), FieldValue(2.0));

    // Model 43 is used because its form contains the ADC fields as well as the shutdown switch.
    SettingsForm form(PowerSection::fields(43, 0), values);
    form.set(QStringLiteral("shutdownOn"), true);
    form.set(QStringLiteral("adcOn"), true);
    // Above the upper bound of the field: the form limits the value to 6.0 as it is set, so the
    // later save cannot carry 7.
    form.set(QStringLiteral("adcMultiplierOverride"), 7);
    EXPECT_EQ(form.value(QStringLiteral("adcMultiplierOverride")), FieldValue(6.0));
    const durazodaze::Config_PowerConfig applied = PowerSection::apply(power, form.values());
    EXPECT_EQ(applied.on_battery_shutdown_after_secs(), 1800u);
    EXPECT_EQ(applied.adc_multiplier_override(), 6.0f);

    // The switch decides over the number: when it is off, zero is written whatever delay the form
    // still holds.
    form.set(QStringLiteral("shutdownOn"), false);
    EXPECT_EQ(PowerSection::apply(applied, form.values()).on_battery_shutdown_after_secs(), 0u);

    // A stored delay below the offers is labelled by Intervals.
    power.set_on_battery_shutdown_after_secs(10);
    const auto delay = choice(PowerSection::fields(0, 0), QStringLiteral("onBatteryShutdownAfterSecs"));
    EXPECT_EQ(delay->choices(PowerSection::read(power)).last(), (ChoiceEntry{QStringLiteral("10 секунд"), 10}));
}

TEST(PowerSectionTest, AMultiplierThatIsNotANumberReadsAsOff) {
    durazodaze::Config_PowerConfig power;
    // NaN is unequal to every number, zero included, so a plain comparison with zero would take it
    // for a multiplier in use.
    power.set_adc_multiplier_override(std::numeric_limits<float>::quiet_NaN());
    const ValuesMap values = PowerSection::read(power);
    EXPECT_EQ(values.value(QStringLiteral("adcOn")), FieldValue(false));
    EXPECT_EQ(values.value(QStringLiteral("adcMultiplierOverride")), FieldValue(2.0));
    // Saved as off: no NaN goes back to the radio.
    EXPECT_EQ(PowerSection::apply(power, values).adc_multiplier_override(), 0.0f);
}

// ---- Network -----------------------------------------------------------------------------------

TEST(NetworkSectionTest, Ipv4Text) {
    // The first part of the address is the lowest byte: 192 + 168 * 256 + 65536 + 16777216 =
    // 16885952. Reversing the byte order would send the node a different address.
    const quint32 number = 192u + 168u * 256u + 1u * 65536u + 1u * 16777216u;
    EXPECT_EQ(ipv4ToInt(QStringLiteral("192.168.1.1")), number);
    EXPECT_EQ(ipv4ToString(number), QStringLiteral("192.168.1.1"));
    // Zero and the empty text stand for each other, so an address that is not set shows as a blank
    // field and not as 0.0.0.0.
    EXPECT_EQ(ipv4ToString(0), QString());
    EXPECT_EQ(ipv4ToInt(QString()), 0u);
    // Four numeric parts from 0 to 255 are required. Spaces around the address are not trimmed,
    // and empty or extra parts are refused.
    for (const char* bad : {"192.168.1", "192.168.1.256", "192.168.01.1000", "1.2.3.-4", "a.b.c.d", "1.2.3.4.5",
                            "1..2.3", " 1.2.3.4", "1.2.3.4 "}) {
        EXPECT_FALSE(isValidIpv4(QString::fromLatin1(bad))) << bad;
        // Bad text gives zero just as blank text does, so the number alone does not reveal a
        // typing mistake. The text has to be checked with isValidIpv4() first.
        EXPECT_EQ(ipv4ToInt(QString::fromLatin1(bad)), 0u) << bad;
    }
    // Blank text is valid because the field may be left empty; whether an address is required is
    // decided for the whole form. A leading zero is accepted.
    for (const char* good : {"", "10.0.0.1", "010.0.0.1", "255.255.255.255"})
        EXPECT_TRUE(isValidIpv4(QString::fromLatin1(good))) << good;
}

TEST(NetworkSectionTest, StaticAddressesAreRequired) {
    const QString text = QStringLiteral(
        "Address, gateway and subnet are required and must be valid IPv4 addresses. "
        "DNS may be left blank.");
    durazodaze::Config_NetworkConfig network;
    network.set_wifi_enabled(true);
    // Protocol bits other than the lowest one, which is the bit that the UDP switch controls. They
    // must survive both switching it on and switching it off.
    network.set_enabled_protocols(0b110);
    ValuesMap values = NetworkSection::read(network);
    EXPECT_EQ(NetworkSection::check(values), std::nullopt);  // DHCP

    // The section's check runs over all values together. It is needed because the rule depends on
    // the address mode, which a single field cannot see.
    SettingsForm form(NetworkSection::fields(false, true), values, {}, &NetworkSection::check);
    form.set(QStringLiteral("addressMode"), 1);
    form.set(QStringLiteral("ip"), QStringLiteral("192.168.1.20"));
    form.set(QStringLiteral("subnet"), QStringLiteral("255.255.255.0"));
    EXPECT_EQ(form.formError(), text);                               // the gateway is empty ...
    EXPECT_EQ(form.error(QStringLiteral("gateway")), std::nullopt);  // ... which the field itself accepts
    // Well formed as an address, but it converts to zero, the same as not set, so the required
    // gateway still counts as missing.
    form.set(QStringLiteral("gateway"), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(form.formError(), text);
    form.set(QStringLiteral("gateway"), QStringLiteral("192.168.1.1"));
    EXPECT_EQ(form.formError(), std::nullopt);
    // DNS may be blank but not wrong. Here the field reports its own error in addition to the one
    // of the form.
    form.set(QStringLiteral("dns"), QStringLiteral("8.8.8"));
    EXPECT_EQ(form.formError(), text);
    EXPECT_EQ(form.error(QStringLiteral("dns")), std::optional<QString>(QStringLiteral("Неверный адрес IPv4")));
    form.set(QStringLiteral("dns"), QString());
    EXPECT_TRUE(form.canSave());

    form.set(QStringLiteral("udpBroadcast"), true);
    const durazodaze::Config_NetworkConfig applied = NetworkSection::apply(network, form.values());
    EXPECT_EQ(applied.address_mode(), durazodaze::Config_NetworkConfig_AddressMode_STATIC);
    EXPECT_EQ(applied.ipv4_config().gateway(), ipv4ToInt(QStringLiteral("192.168.1.1")));
    EXPECT_EQ(applied.ipv4_config().dns(), 0u);
    // Switching on adds bit 0 to the stored 0b110 and gives 0b111. Switching off below returns
    // exactly to 0b110.
    EXPECT_EQ(applied.enabled_protocols(), 0b111u);
    ValuesMap off = form.values();
    off.insert(QStringLiteral("udpBroadcast"), false);
    EXPECT_EQ(NetworkSection::apply(applied, off).enabled_protocols(), 0b110u);
}

TEST(NetworkSectionTest, FieldsFollowTheInterfaces) {
    // The first argument stands for Ethernet and the second for Wi-Fi. With neither interface
    // there is nothing to configure, so the list is empty, without even the address fields.
    EXPECT_TRUE(NetworkSection::fields(false, false).isEmpty());
    const QStringList ethernet = keysOf(NetworkSection::fields(true, false));
    EXPECT_EQ(ethernet.first(), QStringLiteral("ethEnabled"));
    EXPECT_FALSE(ethernet.contains(QStringLiteral("wifiSsid")));
    EXPECT_TRUE(ethernet.contains(QStringLiteral("udpBroadcast")));

    // Hidden Wi-Fi values are written back unchanged; DHCP keeps the stored addresses.
    durazodaze::Config_NetworkConfig network;
    network.set_wifi_ssid("home");
    network.set_wifi_psk("secret");
    network.mutable_ipv4_config()->set_ip(42);
    network = received(network);
    ValuesMap values = NetworkSection::read(network);
    values.insert(QStringLiteral("ethEnabled"), true);
    // An address typed while the mode is still DHCP is not taken over: the stored 42 stays. Only
    // the static mode writes the addresses from the form.
    values.insert(QStringLiteral("ip"), QStringLiteral("1.2.3.4"));
    const durazodaze::Config_NetworkConfig applied = NetworkSection::apply(network, values);
    EXPECT_EQ(applied.wifi_ssid(), "home");
    EXPECT_EQ(applied.wifi_psk(), "secret");
    EXPECT_EQ(applied.ipv4_config().ip(), 42u);
    EXPECT_TRUE(applied.eth_enabled());
}

// ---- Display and Bluetooth ---------------------------------------------------------------------

TEST(DisplaySectionTest, Labels) {
    const FieldShapes shapes = DisplaySection::fields();
    durazodaze::Config_DisplayConfig display;
    // 365 days in seconds, which the form shows as "always on" and not as a length of time.
    display.set_screen_on_secs(31536000);
    ValuesMap values = DisplaySection::read(display);
    EXPECT_EQ(choice(shapes, QStringLiteral("screenOnSecs"))->labelOf(31536000, values),
              QStringLiteral("Всегда включен"));
    EXPECT_EQ(choice(shapes, QStringLiteral("autoScreenCarouselSecs"))->labelOf(0, values),
              QStringLiteral("Выключено"));
    values.insert(QStringLiteral("screenOnSecs"), 120);
    // Two minutes is not a regular offer, so it is added as the last entry with a label made from
    // the number of seconds. The display type 4 below is treated in the same way.
    EXPECT_EQ(choice(shapes, QStringLiteral("screenOnSecs"))->choices(values).last(),
              (ChoiceEntry{QStringLiteral("2 минуты"), 120}));
    display.set_oled(durazodaze::Config_DisplayConfig_OledType_OLED_SH1107_128_128);
    EXPECT_EQ(choice(shapes, QStringLiteral("oled"))->choices(DisplaySection::read(display)).last(),
              (ChoiceEntry{QStringLiteral("SH 1107 128x128"), 4}));

    // The form holds the plain enum number: 6 is the inverted 180-degree orientation, as the check
    // on the applied section shows.
    values.insert(QStringLiteral("compassOrientation"), 6);
    values.insert(QStringLiteral("use12hClock"), true);
    const durazodaze::Config_DisplayConfig applied = DisplaySection::apply(display, values);
    EXPECT_EQ(applied.compass_orientation(), durazodaze::Config_DisplayConfig_CompassOrientation_DEGREES_180_INVERTED);
    EXPECT_TRUE(applied.use12h_clock());
    EXPECT_EQ(applied.screen_on_secs(), 120u);
}

TEST(BluetoothSectionTest, PinRule) {
    // The PIN is stored as a number, so a leading zero would be lost: 012345 would become 12345
    // with five digits. Full-width digits are refused although they are digits in Unicode.
    for (const char* bad : {"012345", "12345", "1234567", "", "12a456", "１２３４５６"})
        EXPECT_FALSE(BluetoothSection::isValidPin(QString::fromUtf8(bad))) << bad;
    for (const char* good : {"123456", "999999", "100000"})
        EXPECT_TRUE(BluetoothSection::isValidPin(QString::fromLatin1(good))) << good;

    durazodaze::Config_BluetoothConfig bluetooth;
    bluetooth.set_enabled(true);
    bluetooth.set_fixed_pin(0);
    ValuesMap values = BluetoothSection::read(bluetooth);
    // A stored zero means that no PIN is set and reads as blank text, not as "0".
    EXPECT_EQ(values.value(QStringLiteral("fixedPin")), FieldValue(QString()));

    SettingsForm form(BluetoothSection::fields(), values);
    form.set(QStringLiteral("fixedPin"), QStringLiteral("12"));  // hidden in the random-PIN mode
    form.set(QStringLiteral("enabled"), false);
    // A hidden field does not block saving, although "12" is no valid PIN. The unfinished text is
    // not written either: the stored zero stays.
    EXPECT_TRUE(form.canSave());
    durazodaze::Config_BluetoothConfig applied = BluetoothSection::apply(bluetooth, form.values());
    EXPECT_EQ(applied.fixed_pin(), 0u);
    EXPECT_FALSE(applied.enabled());

    // The fixed-PIN mode makes the field visible. The "12" typed earlier was kept in the form and
    // is now checked, so saving is blocked until six digits are entered.
    form.set(QStringLiteral("mode"), 1);
    EXPECT_FALSE(form.canSave());
    EXPECT_EQ(form.error(QStringLiteral("fixedPin")),
              std::optional<QString>(QStringLiteral("Длина пин-кода BLE должна быть 6 цифр.")));
    form.set(QStringLiteral("fixedPin"), QStringLiteral("654321"));
    EXPECT_TRUE(form.canSave());
    applied = BluetoothSection::apply(bluetooth, form.values());
    EXPECT_EQ(applied.fixed_pin(), 654321u);
    EXPECT_EQ(applied.mode(), durazodaze::Config_BluetoothConfig_PairingMode_FIXED_PIN);
}

}  // namespace
