/*
 * Checks the list of label and value rows that HardwareIds builds from optional node info, user,
 * metadata and connection text. A missing input gives a placeholder in its row and not a shorter
 * list, so every row has a fixed position and the tests below pick values by index. The same rows,
 * joined as "label: value" lines, make up the plain text form.
 */
#include "core/radio/hardware_ids.h"

#include <gtest/gtest.h>

using namespace durazodaze;

namespace {

// Drops the labels but keeps the order, so an index into the result is the row number.
QStringList _values(const HardwareIds& ids) {
    QStringList values;
    for (const auto& row : ids.rows()) values.append(row.second);
    return values;
}

MyNodeInfo _myInfo(quint32 num) {
    MyNodeInfo info;
    info.set_my_node_num(num);
    return info;
}

User _userWithMac(const QByteArray& mac) {
    User user;
    // The field holds raw bytes. toStdString copies them by length, so zero bytes inside an
    // address survive.
    user.set_macaddr(mac.toStdString());
    return user;
}

TEST(HardwareIds, NothingKnown) {
    const HardwareIds ids;
    const QList<HardwareIds::Row> rows = ids.rows();
    QStringList labels;
    for (const auto& row : rows) labels.append(row.first);
    EXPECT_EQ(labels,
              QStringList({"Подключение", "Node id", "Прошивка", "Модель (hw_model)", "pio_env", "MAC (User.macaddr)",
                           "Хвост MAC = node id", "device_id (MyNodeInfo)", "Длина device_id", "Перезагрузок"}));
    EXPECT_EQ(_values(ids), QStringList({"нет", "нет", "нет", "нет", "нет", "нет", "—", "нет", "0 байт", "—"}));
    // An empty connection text counts as no connection, just like one that was not passed.
    EXPECT_EQ(HardwareIds(std::nullopt, std::nullopt, std::nullopt, QString()).rows()[0].second, "нет");
}

TEST(HardwareIds, EverythingKnown) {
    MyNodeInfo info = _myInfo(0xa1b2c3d4);
    info.set_pio_env("heltec-v3");
    // Starts with a zero byte on purpose: the length must still come out as 3, and the leading 00
    // must be printed.
    info.set_device_id(QByteArray::fromHex("00ff10").toStdString());
    info.set_reboot_count(12);
    User user = _userWithMac(QByteArray::fromHex("246FA1B2C3D4"));
    user.set_hw_model(HELTEC_V3);
    DeviceMetadata metadata;
    metadata.set_firmware_version("2.5.6.abc");
    // Differs from the user's model, so the expected TBEAM proves that metadata wins.
    metadata.set_hw_model(TBEAM);
    const HardwareIds ids(info, user, metadata, QString("TCP · Radio"));
    EXPECT_EQ(_values(ids), QStringList({"TCP · Radio", "!a1b2c3d4", "2.5.6.abc", "TBEAM", "heltec-v3",
                                         "24:6f:a1:b2:c3:d4", "да", "00ff10", "3 байт", "12"}));
    EXPECT_EQ(ids.asText(),
              "Подключение: TCP · Radio\nNode id: !a1b2c3d4\nПрошивка: 2.5.6.abc\nМодель (hw_model): TBEAM\n"
              "pio_env: heltec-v3\nMAC (User.macaddr): 24:6f:a1:b2:c3:d4\nХвост MAC = node id: да\n"
              "device_id (MyNodeInfo): 00ff10\nДлина device_id: 3 байт\nПерезагрузок: 12");
}

TEST(HardwareIds, MacTailAgainstNodeId) {
    struct Case {
        const char* mac;
        std::optional<quint32> node;
        QString tail;
    };
    // For a six-byte MAC the last four bytes are compared with the node number, highest byte
    // first: 24 6F | A1 B2 C3 D4 matches 0xa1b2c3d4. The two near misses change the last and the
    // first of those four bytes. With any other length, or no node number, there is no answer and
    // the row shows a dash.
    const Case cases[] = {
        {"246FA1B2C3D4", 0xa1b2c3d4, "да"},    {"246FA1B2C3D5", 0xa1b2c3d4, "нет"},
        {"246FA0B2C3D4", 0xa1b2c3d4, "нет"},   {"FFFFFFFF246FA1B2C3D4", std::nullopt, "—"},
        {"0000246FA1B2C3D4", 0xa1b2c3d4, "—"},  // 8 bytes, although the last four match
        {"246FA1B2C3D4", std::nullopt, "—"},   {"", 0xa1b2c3d4, "—"},
    };
    for (const auto& c : cases) {
        const std::optional<MyNodeInfo> info = c.node ? std::optional(_myInfo(*c.node)) : std::nullopt;
        const HardwareIds ids(info, _userWithMac(QByteArray::fromHex(c.mac)));
        // Row 6 holds the answer on the MAC tail.
        EXPECT_EQ(ids.rows()[6].second, c.tail) << c.mac;
    }
}

TEST(HardwareIds, ModelComesFromMetadataEvenWhenUnset) {
    User user;
    user.set_hw_model(HELTEC_V3);
    // Having metadata is what decides, not what it says: a default DeviceMetadata hides the user's
    // HELTEC_V3. The user's model is used only when no metadata is given.
    EXPECT_EQ(HardwareIds(std::nullopt, user, DeviceMetadata()).rows()[3].second, "UNSET");
    EXPECT_EQ(HardwareIds(std::nullopt, user).rows()[3].second, "HELTEC_V3");
    EXPECT_EQ(HardwareIds(std::nullopt, User()).rows()[3].second, "UNSET");
}

TEST(HardwareIds, MyInfoWithoutExtrasAndZeroReboots) {
    // Zero is a known value here: the node id and the reboot count print it, while an empty
    // pio_env or device_id reads as absent.
    const QStringList values = _values(HardwareIds(_myInfo(0)));
    EXPECT_EQ(values[1], "!00000000");
    EXPECT_EQ(values[4], "нет");
    EXPECT_EQ(values[7], "нет");
    EXPECT_EQ(values[8], "0 байт");
    EXPECT_EQ(values[9], "0");
}

TEST(HardwareIds, Hex) {
    // The separator goes between bytes only, so a single byte, as in the last check, gets none.
    EXPECT_EQ(HardwareIds::hex(QByteArray::fromHex("0AFF"), "-"), "0a-ff");
    EXPECT_EQ(HardwareIds::hex(QByteArray::fromHex("0AFF")), "0aff");
    EXPECT_EQ(HardwareIds::hex(QByteArray()), "");
    EXPECT_EQ(HardwareIds::hex(QByteArray::fromHex("00"), ":"), "00");
}

}  // namespace
