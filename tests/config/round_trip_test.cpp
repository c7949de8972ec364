// Every section read and written back without edits gives the received message back byte for
// byte, also when it holds enumeration numbers the schema does not list and fields it does not
// name; an edit on such a field replaces the kept number instead of being written before it.
#include "config/bluetooth_section.h"
#include "config/device_section.h"
#include "config/display_section.h"
#include "config/lora_section.h"
#include "config/network_section.h"
#include "config/position_section.h"
#include "config/power_section.h"
#include "config/security_key.h"
#include "config/security_section.h"
#include "config_fixture.h"

namespace {

// A field the schema does not name (tag 900, varint), as a newer radio may send.
template <class T>
T withForeignField(const T& message) {
    // The schema has no field with this tag, so what comes back after read and apply shows whether
    // apply starts from the received message or builds a new one. The tests below also call
    // withUnlisted directly, with small tags, to put unlisted enumeration numbers into a message.
    return withUnlisted(message, 900, 12345);
}

// Applies values to the message they were read from and compares the result. The caller must pass
// the values that read gave for this same message, or the comparison says nothing. Apply is a
// template parameter so that a plain function and the waiting lambda of the Security test both
// fit.
template <class T, class Apply>
void expectRoundTrip(const T& message, const ValuesMap& values, Apply apply) {
    const T applied = apply(message, values);
    // Serialized bytes are compared, not fields: this also catches a field that was unset and is
    // now written with its default, and a foreign field that was dropped. Hex keeps a failure
    // readable.
    EXPECT_EQ(bytesOf(applied).toHex(), bytesOf(message).toHex());
}

TEST(RoundTripTest, Lora) {
    durazodaze::Config_LoRaConfig lora;
    lora.set_use_preset(false);
    lora.set_bandwidth(125);
    lora.set_spread_factor(12);
    lora.set_coding_rate(7);
    lora.set_hop_limit(0);  // set, holding its default
    // Has no exact binary form, so a detour through text or rounding in the form could change its
    // last bits and with them the bytes sent.
    lora.set_override_frequency(433.175f);
    lora.set_tx_power(-3);
    lora.add_ignore_incoming(77);
    lora.set_fem_lna_mode(durazodaze::Config_LoRaConfig_FEM_LNA_Mode_ENABLED);
    // The third message carries two unlisted numbers at once, 99 in field 7 and 42 in field 2;
    // both must survive the same apply.
    for (const auto& message :
         {received(lora), withForeignField(received(lora)), withUnlisted(withUnlisted(received(lora), 7, 99), 2, 42)}) {
        expectRoundTrip(message, LoraSection::read(message), &LoraSection::apply);
    }
    // The kept region number is what the form shows.
    const auto odd = withUnlisted(received(lora), 7, 99);
    EXPECT_EQ(LoraSection::read(odd).value(QStringLiteral("region")), FieldValue(99));
    // A region that was not set reads as 0, so the form has a number to show in this case too.
    EXPECT_EQ(LoraSection::read(durazodaze::Config_LoRaConfig()).value(QStringLiteral("region")), FieldValue(0));
}

TEST(RoundTripTest, AnEditReplacesTheKeptNumber) {
    durazodaze::Config_LoRaConfig lora;
    lora.set_region(durazodaze::Config_LoRaConfig_RegionCode_EU_868);
    // Field 7 held a listed region before 99 was put on it, so the edits below meet a field with a
    // history, not an empty one.
    const auto odd = withUnlisted(received(lora), 7, 99);
    ValuesMap values = LoraSection::read(odd);
    values.insert(QStringLiteral("region"), 3);
    const auto applied = LoraSection::apply(odd, values);
    // The radio reads the last value on the wire: after a parse it must be 3.
    EXPECT_EQ(LoraSection::read(received(applied)).value(QStringLiteral("region")), FieldValue(3));
    // Zero is the case most easily lost: if apply left the default unwritten but kept the 99, the
    // parse would give 99 again.
    values.insert(QStringLiteral("region"), 0);
    EXPECT_EQ(LoraSection::read(received(LoraSection::apply(odd, values))).value(QStringLiteral("region")),
              FieldValue(0));
    // An unlisted number the user could not have picked is refused.
    values.insert(QStringLiteral("region"), 98);
    // 99 passes because the message already holds it; 98 is just as unlisted but is not the kept
    // number, so apply throws.
    EXPECT_THROW(LoraSection::apply(odd, values), std::invalid_argument);
}

TEST(RoundTripTest, Device) {
    durazodaze::Config_DeviceConfig device;
    device.set_role(durazodaze::Config_DeviceConfig_Role_TRACKER);
    device.set_node_info_broadcast_secs(14400);
    device.set_tzdef("<+03>-3");
    // Set to zero, which must come back just as it was received, neither dropped nor changed.
    device.set_button_gpio(0);
    device.set_serial_enabled(true);
    device.set_buzzer_mode(durazodaze::Config_DeviceConfig_BuzzerMode_SYSTEM_ONLY);
    for (const auto& message : {received(device), withForeignField(received(device)),
                                withUnlisted(withUnlisted(received(device), 1, 77), 6, 9)}) {
        expectRoundTrip(message, DeviceSection::read(message), &DeviceSection::apply);
    }
}

TEST(RoundTripTest, Position) {
    durazodaze::Config_PositionConfig position;
    // Gives 0x8000040B, or 2147484683. With bit 31 set the number does not fit a signed 32-bit
    // integer, so the form's value has to be wider or the flags would turn negative.
    position.set_position_flags(0x0B | 1024 | 0x80000000u);
    position.set_fixed_position(true);
    position.set_gps_attempt_time(40);
    position.set_broadcast_smart_minimum_distance(12);
    for (const auto& message :
         {received(position), withForeignField(received(position)), withUnlisted(received(position), 13, 5)}) {
        expectRoundTrip(message, PositionSection::read(message), &PositionSection::apply);
    }
}

TEST(RoundTripTest, Power) {
    durazodaze::Config_PowerConfig power;
    // Zero here and 45 in the second message below: the same field is tried with its default and
    // with a real duration.
    power.set_on_battery_shutdown_after_secs(0);
    power.set_adc_multiplier_override(3.3f);
    power.set_ls_secs(300);
    // Uses 48 bits. Cut to 32 bits on the way through the form it would become 0xFFFF, and the
    // upper flags would be lost.
    power.set_powermon_enables(0xFFFF0000FFFFull);
    expectRoundTrip(received(power), PowerSection::read(received(power)), &PowerSection::apply);
    durazodaze::Config_PowerConfig other;
    other.set_on_battery_shutdown_after_secs(45);
    expectRoundTrip(withForeignField(received(other)), PowerSection::read(withForeignField(received(other))),
                    &PowerSection::apply);
}

TEST(RoundTripTest, Network) {
    durazodaze::Config_NetworkConfig network;
    network.set_wifi_enabled(true);
    // Three letters, six bytes in UTF-8: the name has to go back in the same encoding.
    network.set_wifi_ssid("дом");
    network.set_address_mode(durazodaze::Config_NetworkConfig_AddressMode_STATIC);
    // The form edits addresses as text, so each number is turned into text and back; both
    // directions must use the same byte order.
    network.mutable_ipv4_config()->set_ip(ipv4ToInt(QStringLiteral("10.0.0.2")));
    network.mutable_ipv4_config()->set_gateway(ipv4ToInt(QStringLiteral("10.0.0.1")));
    network.mutable_ipv4_config()->set_subnet(ipv4ToInt(QStringLiteral("255.0.0.0")));
    network.mutable_ipv4_config()->set_dns(0);
    network.set_enabled_protocols(0b101);
    network.set_ipv6_enabled(true);
    for (const auto& message : {received(network), withForeignField(received(network))})
        expectRoundTrip(message, NetworkSection::read(message), &NetworkSection::apply);
    // The address block is present although the mode is not set to static, and only its ip is
    // filled. Apply must neither drop the block nor add bytes for the three addresses that were
    // not set.
    durazodaze::Config_NetworkConfig dhcp;
    dhcp.mutable_ipv4_config()->set_ip(5);
    const auto odd = withUnlisted(received(dhcp), 7, 3);
    expectRoundTrip(odd, NetworkSection::read(odd), &NetworkSection::apply);
}

TEST(RoundTripTest, Display) {
    durazodaze::Config_DisplayConfig display;
    display.set_screen_on_secs(120);
    display.set_oled(durazodaze::Config_DisplayConfig_OledType_OLED_SH1107_ROTATED);
    display.set_compass_north_top(true);
    display.set_enable_message_bubbles(true);
    // The last message holds four kept numbers: 4 in field 6, 9 in field 7, 8 in field 8 and 12 in
    // field 11. Losing one of them changes the bytes.
    for (const auto& message :
         {received(display), withForeignField(received(display)),
          withUnlisted(withUnlisted(withUnlisted(withUnlisted(received(display), 6, 4), 7, 9), 8, 8), 11, 12)}) {
        expectRoundTrip(message, DisplaySection::read(message), &DisplaySection::apply);
    }
}

TEST(RoundTripTest, Bluetooth) {
    durazodaze::Config_BluetoothConfig bluetooth;
    bluetooth.set_enabled(true);
    bluetooth.set_mode(durazodaze::Config_BluetoothConfig_PairingMode_FIXED_PIN);
    bluetooth.set_fixed_pin(123456);
    // Asks for a fixed PIN but has no PIN and no enabled flag: reading them as defaults must not
    // make apply write them.
    durazodaze::Config_BluetoothConfig unset;
    unset.set_mode(durazodaze::Config_BluetoothConfig_PairingMode_FIXED_PIN);
    for (const auto& message : {received(bluetooth), withForeignField(received(bluetooth)),
                                withUnlisted(received(bluetooth), 2, 5), received(unset)}) {
        expectRoundTrip(message, BluetoothSection::read(message), &BluetoothSection::apply);
    }
}

TEST(RoundTripTest, Security) {
    const QByteArray privateKey = SecurityKey::generatePrivate();
    durazodaze::Config_SecurityConfig security;
    // The two keys belong together, so the bytes match whether apply keeps the public key or
    // derives it again from the private one. The optional is filled because the private key has 32
    // bytes.
    security.set_public_key(SecurityKey::publicKeyOf(privateKey)->toStdString());
    security.set_private_key(privateKey.toStdString());
    security.add_admin_key(std::string(32, '\x01'));
    // An empty entry between two keys: if it were skipped, the third key would move to the second
    // place. There are three entries in all because apply writes three; with fewer, the bytes
    // would differ.
    security.add_admin_key("");
    security.add_admin_key(std::string(32, '\x03'));
    security.set_is_managed(true);
    // Not a value of the form, so it can reach the result only by being carried over from the
    // message.
    security.set_admin_channel_enabled(true);
    // This section's apply answers through a future, unlike the others. The lambda waits for it
    // and returns the message itself, which gives it the call shape expectRoundTrip needs.
    const auto apply = [](const durazodaze::Config_SecurityConfig& message, const ValuesMap& values) {
        QFuture<durazodaze::Config_SecurityConfig> done = SecuritySection::apply(message, values);
        EXPECT_TRUE(finishes(done));
        return done.result();
    };
    for (const auto& message :
         {received(security), withForeignField(received(security)), withUnlisted(received(security), 9, 7)}) {
        expectRoundTrip(message, SecuritySection::read(message), apply);
    }
}

}  // namespace
