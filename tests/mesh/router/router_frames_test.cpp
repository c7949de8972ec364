// Frames of the radio's own reports and the node rows that every packet refreshes.

#include "router_fixture.h"

#include "core/proto/message_equality.h"
#include "core/proto/node_id.h"
#include "mesh/router_batch.h"
#include "store/sql/date_time_text.h"

#include <QSet>

using namespace durazodaze;

namespace {

class RouterFrames : public RouterFixture {};

// Every section the given message type can carry, in the order of its payload members, with the
// key suffix each one is stored under.
template <class M>
QList<M> everySection() {
    QList<M> sections;
    const google::protobuf::OneofDescriptor* oneof = M::descriptor()->FindOneofByName("payload_variant");
    for (int i = 0; i < oneof->field_count(); ++i) {
        M message;
        message.GetReflection()->MutableMessage(&message, oneof->field(i));
        sections.append(message);
    }
    return sections;
}

const QStringList configNames = {QStringLiteral("device"),    QStringLiteral("position"), QStringLiteral("power"),
                                 QStringLiteral("network"),   QStringLiteral("display"),  QStringLiteral("lora"),
                                 QStringLiteral("bluetooth"), QStringLiteral("security"), QStringLiteral("sessionkey"),
                                 QStringLiteral("deviceUi")};

const QStringList moduleNames = {
    QStringLiteral("mqtt"),          QStringLiteral("serial"),          QStringLiteral("externalNotification"),
    QStringLiteral("storeForward"),  QStringLiteral("rangeTest"),       QStringLiteral("telemetry"),
    QStringLiteral("cannedMessage"), QStringLiteral("audio"),           QStringLiteral("remoteHardware"),
    QStringLiteral("neighborInfo"),  QStringLiteral("ambientLighting"), QStringLiteral("detectionSensor"),
    QStringLiteral("paxcounter"),    QStringLiteral("statusmessage"),   QStringLiteral("trafficManagement"),
    QStringLiteral("tak"),           QStringLiteral("meshBeacon")};

NodeInfo nodeEntry(quint32 num, const QString& longName, const QString& shortName) {
    NodeInfo info;
    info.set_num(num);
    *info.mutable_user() = makeUser({.id = nodeIdString(num), .longName = longName, .shortName = shortName});
    return info;
}

TEST_F(RouterFrames, NodeDatabaseDownloadStoresEverything) {
    constexpr quint32 own = 0x1A2B3C4D;
    constexpr quint32 heardAt = 1'699'990'000;
    QList<FromRadio> download;
    download << frames::myInfo(own, 3) << frames::metadata(QStringLiteral("2.6.1.abc"));

    QList<Config> configs = everySection<Config>();
    ASSERT_EQ(configs.size(), configNames.size());
    configs[5].mutable_lora()->set_use_preset(true);
    configs[5].mutable_lora()->set_modem_preset(Config_LoRaConfig_ModemPreset_MEDIUM_FAST);
    configs[7].mutable_security()->set_private_key(std::string(32, '\x07'));
    configs[7].mutable_security()->set_public_key(std::string(32, '\x08'));
    for (const Config& c : configs) download << frames::config(c);
    QList<ModuleConfig> modules = everySection<ModuleConfig>();
    ASSERT_EQ(modules.size(), moduleNames.size());
    modules[0].mutable_mqtt()->set_enabled(true);
    for (const ModuleConfig& m : modules) download << frames::moduleConfig(m);

    download << frames::channel(makeChannel(0, Channel_Role_PRIMARY, makeChannelSettings(QString(), QByteArray(1, 1))));
    download << frames::channel(makeChannel(1, Channel_Role_SECONDARY, makeChannelSettings(QStringLiteral("Test"))));
    for (int i = 2; i < 8; ++i)
        download << frames::channel(makeChannel(i, Channel_Role_DISABLED, makeChannelSettings()));

    NodeInfo ownEntry = nodeEntry(own, QStringLiteral("Своя"), QStringLiteral("СВ"));
    ownEntry.mutable_user()->set_public_key(std::string(32, '\x01'));
    ownEntry.set_last_heard(heardAt);
    download << frames::nodeInfo(ownEntry);
    NodeInfo a = nodeEntry(0xA, QStringLiteral("Alpha"), QStringLiteral("AL"));
    a.set_last_heard(heardAt);
    *a.mutable_position() =
        makePosition({.latitudeI = 557500000, .longitudeI = 376000000, .altitude = 150, .time = heardAt});
    a.mutable_device_metrics()->set_battery_level(87);
    download << frames::nodeInfo(a);
    NodeInfo b = nodeEntry(0xB, QString(), QString());
    download << frames::nodeInfo(b);
    for (quint32 n = 0x100; n < 0x120; ++n) {
        NodeInfo other = nodeEntry(n, QStringLiteral("Node %1").arg(n), QStringLiteral("N%1").arg(n % 100));
        other.set_last_heard(heardAt - n);
        other.set_snr(4.25f);
        download << frames::nodeInfo(other);
    }

    for (const FromRadio& frame : download) feed(frame);

    const QList<MyNodeRecord> mine = myNodeRows();
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine[0].id, 0);
    EXPECT_EQ(mine[0].myNodeNum, own);
    EXPECT_EQ(mine[0].rebootCount, 3);
    EXPECT_EQ(mine[0].firmwareVersion, QStringLiteral("2.6.1.abc"));
    EXPECT_EQ(fromBuffer<DeviceMetadata>(mine[0].metadata.value_or(QByteArray())).firmware_version(), "2.6.1.abc");

    EXPECT_EQ(count(*node, QStringLiteral("nodes")), 3 + 0x20);
    const Node ownRow = nodeOf(own);
    EXPECT_EQ(ownRow.longName, QStringLiteral("Своя"));
    EXPECT_EQ(ownRow.publicKey, QByteArray(32, 1));
    EXPECT_TRUE(ownRow.onRadio);
    const Node alpha = nodeOf(0xA);
    EXPECT_EQ(alpha.shortName, QStringLiteral("AL"));
    EXPECT_EQ(alpha.userId, QStringLiteral("!0000000a"));
    EXPECT_DOUBLE_EQ(alpha.latitude.value_or(0), 55.75);
    EXPECT_DOUBLE_EQ(alpha.longitude.value_or(0), 37.6);
    EXPECT_EQ(alpha.altitude, 150);
    EXPECT_EQ(alpha.batteryLevel, 87);
    EXPECT_EQ(alpha.radioGoodAt, at(heardAt));
    EXPECT_DOUBLE_EQ(alpha.radioGoodLat.value_or(0), 55.75);
    EXPECT_EQ(alpha.lastHeard, at(heardAt));
    EXPECT_EQ(alpha.firstHeard, at(heardAt));
    const Node bravo = nodeOf(0xB);
    EXPECT_EQ(bravo.lastHeard, std::nullopt);
    EXPECT_EQ(bravo.firstHeard, std::nullopt);
    EXPECT_EQ(bravo.longName, QString());
    EXPECT_EQ(nodeOf(0x105).snr, 4.25);

    const QList<MeshChannel> channels = awaitResult(node->channels().select({}, QStringLiteral("\"index\"")));
    ASSERT_EQ(channels.size(), 8);
    EXPECT_EQ(channels[0].role, 1);
    EXPECT_EQ(channels[0].psk, QByteArray(1, 1));
    EXPECT_EQ(channels[1].name, QStringLiteral("Test"));
    EXPECT_EQ(channels[1].psk, std::nullopt);
    EXPECT_EQ(channels[7].role, 0);

    QSet<QString> expectedKeys;
    for (const QString& name : configNames) expectedKeys.insert(QStringLiteral("config.") + name);
    for (const QString& name : moduleNames) expectedKeys.insert(QStringLiteral("module.") + name);
    const QList<ConfigBlob> blobs = awaitResult(node->configBlobs().all());
    QSet<QString> keys;
    for (const ConfigBlob& row : blobs) keys.insert(row.key);
    EXPECT_EQ(keys, expectedKeys);
    // Each blob holds the whole message with its one section (the security section read back
    // with its private key merged in again).
    for (qsizetype i = 0; i < configs.size(); ++i) {
        const std::optional<ConfigBlob> row = blob(QStringLiteral("config.") + configNames[i]);
        ASSERT_TRUE(row.has_value()) << configNames[i].toStdString();
        EXPECT_TRUE(fromBuffer<Config>(row->data) == configs[i]) << configNames[i].toStdString();
        EXPECT_EQ(row->updated, now);
    }
    for (qsizetype i = 0; i < modules.size(); ++i) {
        const std::optional<ConfigBlob> row = blob(QStringLiteral("module.") + moduleNames[i]);
        ASSERT_TRUE(row.has_value()) << moduleNames[i].toStdString();
        EXPECT_TRUE(fromBuffer<ModuleConfig>(row->data) == modules[i]) << moduleNames[i].toStdString();
    }
}

TEST_F(RouterFrames, SectionWithoutMemberIsStoredAsNotSet) {
    feed(frames::config(Config()));
    feed(frames::moduleConfig(ModuleConfig()));
    EXPECT_TRUE(blob(QStringLiteral("config.notSet")).has_value());
    EXPECT_TRUE(blob(QStringLiteral("module.notSet")).has_value());
    EXPECT_EQ(blob(QStringLiteral("config.notSet"))->data, QByteArray());
}

TEST_F(RouterFrames, ASecondSectionReplacesTheFirst) {
    Config lora;
    lora.mutable_lora()->set_use_preset(true);
    feed(frames::config(lora));
    now = now.addSecs(60);
    lora.mutable_lora()->set_use_preset(false);
    lora.mutable_lora()->set_bandwidth(250);
    feed(frames::config(lora));
    EXPECT_EQ(count(*node, QStringLiteral("config_blobs")), 1);
    EXPECT_EQ(blob(QStringLiteral("config.lora"))->data, writeToBuffer(lora));
    EXPECT_EQ(blob(QStringLiteral("config.lora"))->updated, now);
}

TEST_F(RouterFrames, NodeEntryWithoutNamesKeepsIdentityButWritesTheRest) {
    NodeInfo first = nodeEntry(7, QStringLiteral("Seven"), QStringLiteral("SV"));
    first.mutable_user()->set_hw_model(HardwareModel(43));
    first.mutable_user()->set_role(Config_DeviceConfig_Role_ROUTER);
    first.mutable_user()->set_is_unmessagable(true);
    first.set_last_heard(1'699'000'000);
    first.set_snr(5.5f);
    first.set_hops_away(2);
    first.set_is_favorite(true);
    first.set_is_ignored(true);
    first.set_via_mqtt(true);
    *first.mutable_position() =
        makePosition({.latitudeI = 100000000, .longitudeI = 200000000, .altitude = 12, .time = 1'699'000'000});
    feed(frames::nodeInfo(first));

    NodeInfo second;
    second.set_num(7);
    *second.mutable_user() =
        makeUser({.id = QStringLiteral("!other"), .hwModel = HardwareModel(9), .isUnmessagable = false});
    second.set_last_heard(1'699'000'100);
    second.set_has_xeddsa_signed(true);
    *second.mutable_position() = makePosition({.latitudeI = 300000000, .longitudeI = 0, .time = 1'699'000'100});
    feed(frames::nodeInfo(second));

    const Node row = nodeOf(7);
    EXPECT_EQ(row.longName, QStringLiteral("Seven"));
    EXPECT_EQ(row.shortName, QStringLiteral("SV"));
    EXPECT_EQ(row.userId, QStringLiteral("!00000007"));
    EXPECT_EQ(row.hwModel, 43);
    EXPECT_EQ(row.role, 2);
    EXPECT_TRUE(row.isUnmessagable);
    EXPECT_EQ(row.lastHeard, at(1'699'000'100));
    EXPECT_EQ(row.snr, std::nullopt);
    EXPECT_EQ(row.hopsAway, std::nullopt);
    EXPECT_FALSE(row.isFavorite);
    EXPECT_TRUE(row.isIgnored);
    EXPECT_FALSE(row.viaMqtt);
    EXPECT_TRUE(row.hasXeddsaSigned);
    // Latitude without longitude is no position: cleared, and the good position stays.
    EXPECT_EQ(row.latitude, std::nullopt);
    EXPECT_EQ(row.longitude, std::nullopt);
    EXPECT_EQ(row.altitude, std::nullopt);
    EXPECT_DOUBLE_EQ(row.radioGoodLat.value_or(0), 10.0);
    EXPECT_EQ(row.radioGoodAt, at(1'699'000'000));
    EXPECT_EQ(row.firstHeard, at(1'699'000'000));
}

TEST_F(RouterFrames, NodeEntryWithoutTimeOrSignal) {
    NodeInfo entry = nodeEntry(8, QStringLiteral("Eight"), QString());
    entry.set_snr(0.0f);
    entry.mutable_device_metrics()->set_voltage(3.5f);
    feed(frames::nodeInfo(entry));
    Node row = nodeOf(8);
    EXPECT_EQ(row.lastHeard, std::nullopt);
    EXPECT_EQ(row.firstHeard, std::nullopt);
    EXPECT_EQ(row.snr, std::nullopt);
    EXPECT_EQ(row.voltage, 3.5);
    EXPECT_EQ(row.batteryLevel, std::nullopt);
    EXPECT_EQ(row.latitude, std::nullopt);
    EXPECT_EQ(row.radioGoodAt, std::nullopt);
    EXPECT_EQ(row.longName, QStringLiteral("Eight"));
}

// The last-heard time of a node never moves back: not for an older node entry, not for a
// packet the radio delivers late, and not for an entry without a time.
TEST_F(RouterFrames, LastHeardOnlyMovesForward) {
    NodeInfo entry = nodeEntry(9, QStringLiteral("Nine"), QStringLiteral("N9"));
    entry.set_last_heard(1'699'000'500);
    feed(frames::nodeInfo(entry));

    entry.set_last_heard(1'699'000'100);
    feed(frames::nodeInfo(entry));
    EXPECT_EQ(nodeOf(9).lastHeard, at(1'699'000'500));

    entry.clear_last_heard();
    feed(frames::nodeInfo(entry));
    EXPECT_EQ(nodeOf(9).lastHeard, at(1'699'000'500));

    MeshPacket late = frames::received(9, 1, 77, PortNum(256), QByteArray(), 1'699'000'200);
    late.set_rx_snr(-3.0f);
    feed(frames::packet(late));
    EXPECT_EQ(nodeOf(9).lastHeard, at(1'699'000'500));
    EXPECT_EQ(nodeOf(9).snr, -3.0);

    feed(frames::packet(frames::received(9, 1, 78, PortNum(256), QByteArray(), 1'699'000'900)));
    EXPECT_EQ(nodeOf(9).lastHeard, at(1'699'000'900));
    EXPECT_EQ(nodeOf(9).firstHeard, at(1'699'000'500));
}

// A radio clock set years ahead, or a forged time, never places a node after the current time;
// a time stored that way gives way to the next one heard, even when that one is earlier.
TEST_F(RouterFrames, LastHeardNeverLiesInTheFuture) {
    const quint32 current = quint32(now.toSecsSinceEpoch());
    const quint32 years = 10u * 365u * 86400u;

    NodeInfo entry = nodeEntry(9, QStringLiteral("Nine"), QStringLiteral("N9"));
    entry.set_last_heard(current + years);
    feed(frames::nodeInfo(entry));
    EXPECT_EQ(nodeOf(9).lastHeard, now);
    EXPECT_EQ(nodeOf(9).firstHeard, now);

    feed(frames::packet(frames::received(10, 1, 79, PortNum(256), QByteArray(), current + years)));
    EXPECT_EQ(nodeOf(10).lastHeard, now);
    feed(frames::payload(11, frames::broadcast, NODEINFO_APP,
                         makeUser({.id = nodeIdString(11), .longName = QStringLiteral("Eleven")}), current + years));
    EXPECT_EQ(nodeOf(11).lastHeard, now);

    // A value stored while the computer's clock ran ahead.
    const QDateTime real = now;
    now = real.addYears(5);
    feed(frames::packet(frames::received(12, 1, 80, PortNum(256), QByteArray(), current + years)));
    ASSERT_EQ(nodeOf(12).lastHeard, now);
    now = real;
    feed(frames::packet(frames::received(12, 1, 81, PortNum(256), QByteArray(), current - 100)));
    EXPECT_EQ(nodeOf(12).lastHeard, at(current - 100));
    // From there on the forward-only rule holds again.
    feed(frames::packet(frames::received(12, 1, 82, PortNum(256), QByteArray(), current - 200)));
    EXPECT_EQ(nodeOf(12).lastHeard, at(current - 100));

    // An entry without a time does not clear a stored future one.
    now = real.addYears(5);
    entry.set_last_heard(current + years);
    feed(frames::nodeInfo(entry));
    now = real;
    entry.clear_last_heard();
    feed(frames::nodeInfo(entry));
    EXPECT_EQ(nodeOf(9).lastHeard, real.addYears(5));
    entry.set_last_heard(current - 50);
    feed(frames::nodeInfo(entry));
    EXPECT_EQ(nodeOf(9).lastHeard, at(current - 50));
}

// A packet's time replaces the sender's stored one only when it is a later instant, or the stored
// one lies after the current time, whatever offsets the stored texts were written with; a stored
// text that is no date is left as it is. The first-heard time stays.
TEST_F(RouterFrames, PacketTimeReplacesTheStoredTimeOnlyWhenLater) {
    constexpr quint32 heard = 1'699'999'000;
    const QDateTime instant = at(heard);
    const auto inZone = [](const QDateTime& time, int hours) {
        return DateTimeText::write(time.toOffsetFromUtc(hours * 3600));
    };
    const QString mine = DateTimeText::writeLocal(heard);
    struct Case {
        const char* what;
        QString stored;
        QString expected;
    };
    const QList<Case> cases = {
        {"no date", QStringLiteral("kein Datum"), QStringLiteral("kein Datum")},
        {"the same instant", inZone(instant, 5), inZone(instant, 5)},
        {"a second earlier", inZone(instant.addSecs(-1), 5), mine},
        {"a second later", inZone(instant.addSecs(1), -3), inZone(instant.addSecs(1), -3)},
        {"after the current time", inZone(now.addSecs(1), 5), mine},
        {"the current time", inZone(now, 5), inZone(now, 5)},
    };
    quint32 packetId = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        feed(frames::packet(frames::received(20, 1, ++packetId, PortNum(256), QByteArray(), heard - 5000)));
        const QString first = DateTimeText::write(*nodeOf(20).firstHeard);
        node->runSync([&](SqlConnection& s) {
            s.exec(QStringLiteral("UPDATE nodes SET last_heard = ? WHERE num = 20"), {c.stored});
        });
        feed(frames::packet(frames::received(20, 1, ++packetId, PortNum(256), QByteArray(), heard)));
        const auto stored = [&](const char* column) {
            return node->runSync([column](SqlConnection& s) {
                return s.queryValue(QStringLiteral("SELECT %1 FROM nodes WHERE num = 20").arg(QLatin1String(column)))
                    .toString();
            });
        };
        EXPECT_EQ(stored("last_heard"), c.expected);
        EXPECT_EQ(stored("first_heard"), first);
    }
}

// Node number 0 and the broadcast address are not nodes: no entry, packet or user record of
// theirs makes a row.
TEST_F(RouterFrames, NoRowsForNodeZeroOrTheBroadcastAddress) {
    for (const quint32 num : {0u, frames::broadcast}) {
        SCOPED_TRACE(num);
        NodeInfo entry = nodeEntry(num, QStringLiteral("Ghost"), QStringLiteral("G"));
        entry.set_last_heard(1'699'000'000);
        feed(frames::nodeInfo(entry));
        feed(frames::packet(frames::received(num, 1, 90, PortNum(256), QByteArray(), 1'699'000'000)));
        feed(frames::payload(num, frames::broadcast, NODEINFO_APP,
                             makeUser({.id = nodeIdString(num), .longName = QStringLiteral("Ghost")}), 1'699'000'000));
        feed(frames::text(num, frames::broadcast, 91, QStringLiteral("boo"), 1'699'000'000));
    }
    EXPECT_EQ(count(*node, QStringLiteral("nodes")), 0);
}

TEST_F(RouterFrames, OwnNodeRecordKeepsOneRow) {
    exec(*node, QStringLiteral("INSERT INTO my_node (id, my_node_num) VALUES (9, 999)"));
    feed(frames::myInfo(100, 1));
    feed(frames::metadata(QStringLiteral("1.0")));
    feed(frames::myInfo(200, 2));
    const QList<MyNodeRecord> rows = myNodeRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].id, 0);
    EXPECT_EQ(rows[0].myNodeNum, 200);
    EXPECT_EQ(rows[0].rebootCount, 2);
    EXPECT_EQ(rows[0].firmwareVersion, QStringLiteral("1.0"));
    EXPECT_TRUE(rows[0].metadata.has_value());
}

TEST_F(RouterFrames, MetadataReachesTheOwnNodeRow) {
    feed(frames::metadata(QStringLiteral("2.0")));
    EXPECT_TRUE(myNodeRows().isEmpty());

    feed(frames::myInfo(300));
    feed(frames::metadata(QStringLiteral("2.1")));
    EXPECT_EQ(myNodeRows()[0].firmwareVersion, QStringLiteral("2.1"));
    EXPECT_FALSE(nodeRow(300).has_value());  // no node row is made for it

    feed(frames::nodeInfo(nodeEntry(300, QStringLiteral("Own"), QStringLiteral("OW"))));
    feed(frames::metadata(QStringLiteral("2.2")));
    EXPECT_EQ(nodeOf(300).firmwareVersion, QStringLiteral("2.2"));

    feed(frames::metadata(QString()));
    EXPECT_EQ(myNodeRows()[0].firmwareVersion, QString());
    EXPECT_EQ(nodeOf(300).firmwareVersion, QStringLiteral("2.2"));
}

TEST_F(RouterFrames, AnnouncedKeysFollowTheKeyRule) {
    feed(frames::myInfo(1));
    NodeInfo own = nodeEntry(1, QStringLiteral("Own"), QString());
    own.mutable_user()->set_public_key(std::string(32, 'a'));
    feed(frames::nodeInfo(own));
    own.mutable_user()->set_public_key(std::string(31, 'b'));
    feed(frames::nodeInfo(own));
    EXPECT_EQ(nodeOf(1).publicKey, QByteArray(32, 'a'));
    own.mutable_user()->set_public_key(std::string(32, 'c'));
    feed(frames::nodeInfo(own));
    EXPECT_EQ(nodeOf(1).publicKey, QByteArray(32, 'c'));

    NodeInfo other = nodeEntry(2, QStringLiteral("Other"), QString());
    other.mutable_user()->set_public_key("k1");
    feed(frames::nodeInfo(other));
    EXPECT_EQ(nodeOf(2).publicKey, QByteArray("k1"));
    other.mutable_user()->set_public_key("k2");
    feed(frames::nodeInfo(other));
    EXPECT_EQ(nodeOf(2).publicKey, QByteArray("k1"));
    EXPECT_EQ(nodeOf(2).newPublicKey, QByteArray("k2"));
    other.mutable_user()->set_public_key("k1");
    feed(frames::nodeInfo(other));
    EXPECT_EQ(nodeOf(2).newPublicKey, QByteArray("k2"));
    other.mutable_user()->clear_public_key();
    feed(frames::nodeInfo(other));
    EXPECT_EQ(nodeOf(2).publicKey, QByteArray("k1"));
}

TEST_F(RouterFrames, GoodPositionMovesOnlyForwardAndOutsideJammingZones) {
    awaitResult(app->setSetting(QStringLiteral("mirror.jammerZones"),
                                QStringLiteral(R"({"zones":[{"lat_min":50,"lat_max":51,"lon_min":30,"lon_max":31}],)"
                                               R"("exclude_zero":false})")));
    auto entryAt = [](int latI, int lonI, quint32 time) {
        NodeInfo entry = nodeEntry(4, QStringLiteral("Four"), QString());
        *entry.mutable_position() = makePosition({.latitudeI = latI, .longitudeI = lonI, .time = time});
        return frames::nodeInfo(entry);
    };
    const quint32 nowSecs = quint32(now.toSecsSinceEpoch());

    feed(entryAt(100000000, 100000000, nowSecs + 3600));  // a clock ahead: kept as now
    EXPECT_EQ(nodeOf(4).radioGoodAt, now);
    EXPECT_DOUBLE_EQ(nodeOf(4).radioGoodLat.value_or(0), 10.0);

    struct Case {
        const char* name;
        int latI;
        int lonI;
        quint32 time;
        double goodLat;
        QDateTime goodAt;
    };
    const Case cases[] = {
        {"same time", 110000000, 110000000, nowSecs, 10.0, now},
        {"earlier", 120000000, 120000000, nowSecs - 10, 10.0, now},
        {"later but jammed", 505000000, 305000000, nowSecs + 10, 10.0, now},
        {"position time 0", 140000000, 140000000, 0, 10.0, now},
        {"later, clamped to a later now", 150000000, 150000000, nowSecs + 20, 15.0, now.addSecs(5)},
    };
    for (const Case& c : cases) {
        if (c.goodLat == 15.0) now = now.addSecs(5);
        feed(entryAt(c.latI, c.lonI, c.time));
        const Node row = nodeOf(4);
        EXPECT_DOUBLE_EQ(row.radioGoodLat.value_or(0), c.goodLat) << c.name;
        EXPECT_EQ(row.radioGoodAt, c.goodAt) << c.name;
        EXPECT_DOUBLE_EQ(row.latitude.value_or(0), c.latI / 1e7) << c.name;
    }
}

TEST_F(RouterFrames, EveryPacketRefreshesItsSender) {
    MeshPacket encrypted;
    encrypted.set_from(0x55);
    encrypted.set_to(frames::broadcast);
    encrypted.set_id(1);
    encrypted.set_encrypted("\x01\x02\x03");
    encrypted.set_rx_time(1'699'999'000);
    encrypted.set_rx_snr(6.25f);
    encrypted.set_rx_rssi(-90);
    encrypted.set_via_mqtt(true);
    feed(frames::packet(encrypted));
    Node row = nodeOf(0x55);
    EXPECT_EQ(row.lastHeard, at(1'699'999'000));
    EXPECT_EQ(row.firstHeard, at(1'699'999'000));
    EXPECT_EQ(row.snr, 6.25);
    EXPECT_EQ(row.rssi, -90);
    EXPECT_TRUE(row.viaMqtt);
    EXPECT_TRUE(row.onRadio);
    EXPECT_EQ(count(*node, QStringLiteral("messages")), 0);

    // Without a receive time the packet counts as heard now; zero signal values mean none.
    encrypted.clear_rx_time();
    encrypted.clear_rx_snr();
    encrypted.clear_rx_rssi();
    encrypted.set_via_mqtt(false);
    feed(frames::packet(encrypted));
    row = nodeOf(0x55);
    EXPECT_EQ(row.lastHeard, now);
    EXPECT_EQ(row.snr, std::nullopt);
    EXPECT_EQ(row.rssi, std::nullopt);
    EXPECT_FALSE(row.viaMqtt);

    encrypted.set_from(0);
    feed(frames::packet(encrypted));
    EXPECT_EQ(count(*node, QStringLiteral("nodes")), 1);
}

TEST_F(RouterFrames, FirstHeardIsSetOnceFromTheRowsLastHeard) {
    // Rows heard before that have no first-heard time (kept from an older version, or brought by
    // the mirror).
    const auto unfilled = [this](qint64 num) {
        exec(*node,
             QStringLiteral("INSERT INTO nodes (num, last_heard) VALUES (%1, '2023-01-01T00:00:00.000Z')").arg(num));
        return nodeOf(num).lastHeard;
    };
    const std::optional<QDateTime> stored77 = unfilled(77);

    // A frame other than a packet or a node entry leaves them.
    feed(frames::config(Config()));
    EXPECT_FALSE(nodeOf(77).firstHeard.has_value());

    // A packet from another node gives every such row its last-heard time.
    feed(frames::packet(frames::received(78, 1, 5, PortNum(256), QByteArray(), 1'699'999'000)));
    EXPECT_EQ(nodeOf(78).firstHeard, at(1'699'999'000));
    EXPECT_EQ(nodeOf(77).firstHeard, stored77);

    // Later packets move last_heard on; first_heard stays.
    feed(frames::packet(frames::received(78, 1, 6, PortNum(256), QByteArray(), 1'699'999'500)));
    EXPECT_EQ(nodeOf(78).firstHeard, at(1'699'999'000));
    EXPECT_EQ(nodeOf(78).lastHeard, at(1'699'999'500));

    // Also a frame that writes no node row: a packet from no node, a node entry refused.
    const std::optional<QDateTime> stored80 = unfilled(80);
    durazodaze::MeshPacket fromNoNode = frames::received(78, 1, 7, PortNum(256), QByteArray(), 1'699'999'600);
    fromNoNode.set_from(0);
    feed(frames::packet(fromNoNode));
    EXPECT_EQ(nodeOf(80).firstHeard, stored80);
    const std::optional<QDateTime> stored81 = unfilled(81);
    durazodaze::NodeInfo broadcast;
    broadcast.set_num(frames::broadcast);
    feed(frames::nodeInfo(broadcast));
    EXPECT_EQ(nodeOf(81).firstHeard, stored81);

    // A touched row without first-heard time takes its last-heard time after the write: a late
    // packet leaves the newer stored time, which becomes the first-heard time.
    unfilled(82);
    feed(frames::packet(frames::received(82, 1, 8, PortNum(256), QByteArray(), 1'600'000'000)));
    EXPECT_EQ(nodeOf(82).firstHeard, nodeOf(82).lastHeard);
    EXPECT_GT(*nodeOf(82).lastHeard, at(1'600'000'000));

    // Within one batch, a row filled by the batch's first packet keeps that time when a later
    // frame of the batch hears it again, as a pass after each frame would leave it.
    const std::optional<QDateTime> stored83 = unfilled(83);
    PacketRouter batch = router();
    EXPECT_TRUE(
        awaitResult(
            batch.handleBatch({frames::packet(frames::received(78, 1, 9, PortNum(256), QByteArray(), 1'699'999'700)),
                               frames::packet(frames::received(83, 1, 10, PortNum(256), QByteArray(), 1'699'999'800))}))
            .isEmpty());
    EXPECT_EQ(nodeOf(83).firstHeard, stored83);
    EXPECT_EQ(nodeOf(83).lastHeard, at(1'699'999'800));

    // A node entry without a time leaves both empty; its first time heard sets both.
    durazodaze::NodeInfo info;
    info.set_num(79);
    feed(frames::nodeInfo(info));
    EXPECT_FALSE(nodeOf(79).firstHeard.has_value());
    info.set_last_heard(1'699'990'000);
    feed(frames::nodeInfo(info));
    EXPECT_EQ(nodeOf(79).firstHeard, at(1'699'990'000));
    EXPECT_EQ(nodeOf(79).lastHeard, at(1'699'990'000));
}

// A batch after one that filled every first-heard time still fills the rows that lost it or gained
// a last-heard time since: the filling batch's writes rolled back, another connection's commit.
TEST_F(RouterFrames, FirstHeardIsFilledAgainAfterARollbackOrAnotherConnectionsWrite) {
    const auto unfilled = [](SqlConnection& c, qint64 num) {
        c.exec(QStringLiteral("INSERT INTO nodes (num, last_heard) VALUES (%1, '2023-01-01T00:00:00.000Z')").arg(num));
    };
    const auto hasFirstHeard = [this](qint64 num) {
        return !rows(*node, QStringLiteral("SELECT 1 FROM nodes WHERE num = ? AND first_heard IS NOT NULL"), {num})
                    .isEmpty();
    };
    const FromRadio first = frames::packet(frames::received(78, 1, 5, PortNum(256), QByteArray(), 1'699'999'000));
    const FromRadio second = frames::packet(frames::received(78, 1, 6, PortNum(256), QByteArray(), 1'699'999'100));
    const FromRadio third = frames::packet(frames::received(78, 1, 7, PortNum(256), QByteArray(), 1'699'999'200));
    feed(first);

    // A batch fills row 90 and its transaction is then rolled back.
    awaitResult(node->run([&](SqlConnection& c) { unfilled(c, 90); }));
    const bool filledInside = awaitResult(node->run([&](SqlConnection& c) {
        bool filled = false;
        try {
            c.transaction([&](SqlConnection& t) {
                RouterBatch batch(t, nullptr, now);
                batch.handle(0, second);
                batch.boundNodes();
                EXPECT_TRUE(batch.take().failures.isEmpty());
                filled = !t.query(QStringLiteral("SELECT 1 FROM nodes WHERE num = 90 AND first_heard IS NOT NULL"))
                              .isEmpty();
                throw std::runtime_error("rolled back");
            });
        } catch (const std::runtime_error&) {
        }
        return filled;
    }));
    EXPECT_TRUE(filledInside);
    ASSERT_FALSE(hasFirstHeard(90));
    feed(second);
    EXPECT_TRUE(hasFirstHeard(90));

    // Another connection to the file adds row 91.
    {
        SqlConnection other(node->path());
        unfilled(other, 91);
    }
    feed(third);
    EXPECT_TRUE(hasFirstHeard(91));
}

TEST_F(RouterFrames, UndecodablePayloadEndsTheFrameAfterTheSenderIsRefreshed) {
    const FromRadio broken =
        frames::packet(frames::received(0x66, 1, 5, POSITION_APP, QByteArray("\xff\xff\xff", 3), 1'699'999'000));
    const std::exception_ptr error = feedFailing(broken);
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), InvalidMessageError);
    EXPECT_EQ(nodeOf(0x66).lastHeard, at(1'699'999'000));
    EXPECT_EQ(count(*node, QStringLiteral("positions")), 0);

    // The next frame is handled as usual.
    feed(frames::text(0x66, frames::broadcast, 6, QStringLiteral("hi")));
    EXPECT_EQ(messageRows().size(), 1);
}

// In one batch, a frame that fails costs only its own later steps: its sender is refreshed, and
// the frames before and after it are stored in full.
TEST_F(RouterFrames, AFailingFrameOfABatchKeepsItsNeighbours) {
    const QList<FromRadio> batch{
        frames::text(0x71, frames::broadcast, 1, QStringLiteral("before"), 1'699'999'001),
        frames::packet(frames::received(0x72, 1, 2, POSITION_APP, QByteArray("\xff\xff\xff", 3), 1'699'999'002)),
        frames::text(0x73, frames::broadcast, 3, QStringLiteral("after"), 1'699'999'003),
    };
    PacketRouter r = router();
    const QList<FrameFailure> failures = awaitResult(r.handleBatch(batch));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.first().index, 1);
    EXPECT_EQ(nodeOf(0x71).lastHeard, at(1'699'999'001));
    EXPECT_EQ(nodeOf(0x72).lastHeard, at(1'699'999'002)) << "the failing frame's sender is refreshed";
    EXPECT_EQ(nodeOf(0x73).lastHeard, at(1'699'999'003));
    EXPECT_EQ(count(*node, QStringLiteral("positions")), 0);
    QStringList bodies;
    for (const auto& message : messageRows()) bodies.append(message.body);
    bodies.sort();
    EXPECT_EQ(bodies, QStringList({QStringLiteral("after"), QStringLiteral("before")}));
}

TEST_F(RouterFrames, FramesForTheSessionWriteNothing) {
    FromRadio complete;
    complete.set_config_complete_id(69420);
    feed(complete);
    FromRadio queue;
    queue.mutable_queue_status()->set_res(0);
    feed(queue);
    feed(FromRadio());
    for (const char* table : {"nodes", "my_node", "config_blobs", "channels", "messages"})
        EXPECT_EQ(count(*node, QString::fromLatin1(table)), 0) << table;
}

// The private key of the security section never reaches the database file; reads see it again.
TEST_F(RouterFrames, SecuritySectionIsStoredWithoutItsPrivateKey) {
    Config security;
    security.mutable_security()->set_private_key(std::string(32, '\x5a'));
    security.mutable_security()->set_public_key(std::string(32, '\x33'));
    feed(frames::config(security));
    const QList<SqlRow> raw =
        rows(*node, QStringLiteral("SELECT data FROM config_blobs WHERE key = 'config.security'"));
    ASSERT_EQ(raw.size(), 1);
    EXPECT_FALSE(raw[0].value(u"data").toByteArray().contains(QByteArray(32, '\x5a')));
    EXPECT_TRUE(fromBuffer<Config>(blob(QStringLiteral("config.security"))->data) == security);
}

// Batches handed over back to back, before the first is stored (as the frame pipeline does): the
// security sections land in frame order, so the last one heard is the one kept, and a batch's
// failures stay its own.
TEST_F(RouterFrames, SecuritySectionsOfBatchesInFlightLandInFrameOrder) {
    auto section = [](char publicKey) {
        Config security;
        security.mutable_security()->set_private_key(std::string(32, '\x5a'));
        security.mutable_security()->set_public_key(std::string(32, publicKey));
        return security;
    };
    PacketRouter r = router();
    QFuture<QList<FrameFailure>> first =
        r.handleBatch({frames::config(section('\x01')), frames::config(section('\x02'))});
    QFuture<QList<FrameFailure>> second = r.handleBatch({frames::config(section('\x03'))});
    EXPECT_TRUE(awaitResult(first).isEmpty());
    EXPECT_TRUE(awaitResult(second).isEmpty());
    EXPECT_TRUE(fromBuffer<Config>(blob(QStringLiteral("config.security"))->data) == section('\x03'));
}

// A security section whose write through the private-key vault fails is reported against the
// frame that carried it, whichever of the batch's sections it is; the other section is stored.
TEST_F(RouterFrames, AFailedVaultWriteIsReportedAgainstItsOwnFrame) {
    auto section = [](char publicKey) {
        Config security;
        security.mutable_security()->set_private_key(std::string(32, '\x5a'));
        security.mutable_security()->set_public_key(std::string(32, publicKey));
        return security;
    };
    struct Case {
        char refused;     // the public key of the section the database refuses
        qsizetype frame;  // the frame that carried it
        char kept;
    };
    const Case cases[] = {{'\x01', 1, '\x02'}, {'\x02', 2, '\x01'}};
    quint32 packetId = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const QString refusedKey = QString::fromLatin1(QByteArray(32, c.refused).toHex());
        for (const char* when : {"INSERT", "UPDATE"}) {
            exec(*node, QStringLiteral("DROP TRIGGER IF EXISTS refuse_%1").arg(QLatin1String(when)));
            exec(*node, QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON config_blobs "
                                       "WHEN NEW.key = 'config.security' AND instr(NEW.data, X'%2') > 0 "
                                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                            .arg(QLatin1String(when), refusedKey));
        }
        PacketRouter r = router();
        const QList<FrameFailure> failures =
            awaitResult(r.handleBatch({frames::text(0x71, frames::broadcast, ++packetId, QStringLiteral("first")),
                                       frames::config(section('\x01')), frames::config(section('\x02'))}));
        ASSERT_EQ(failures.size(), 1);
        EXPECT_EQ(failures.first().index, c.frame);
        EXPECT_TRUE(failures.first().error.contains(QStringLiteral("refused"))) << failures.first().error.toStdString();
        EXPECT_TRUE(fromBuffer<Config>(blob(QStringLiteral("config.security"))->data) == section(c.kept));
    }
}

TEST_F(RouterFrames, WatchedNodeListFollowsTheFrames) {
    Collector<QList<Node>> nodes;
    nodes.query =
        node->watchNodes(false, &nodes.context, [&nodes](const QList<Node>& list) { nodes.results.append(list); });
    ASSERT_TRUE(nodes.waitForCount(1));
    EXPECT_TRUE(nodes.results.last().isEmpty());
    feed(frames::nodeInfo(nodeEntry(0x42, QStringLiteral("Watched"), QStringLiteral("W"))));
    ASSERT_TRUE(waitFor([&] { return !nodes.results.last().isEmpty(); }));
    EXPECT_EQ(nodes.results.last().first().longName, QStringLiteral("Watched"));
}

// A link that announces ever new nodes: the node database keeps the 10 000 heard most recently,
// and the own node and the favourites, however long ago they were heard.
TEST_F(RouterFrames, NodesHeardOnTheRadioStopAtTenThousand) {
    constexpr quint32 own = 0x5;
    constexpr quint32 favourite = 0x6;
    constexpr quint32 alsoOnMirror = 0x7;
    constexpr quint32 neverHeard = 0x8;
    constexpr quint32 firstOfTheFlood = 0x100000;
    constexpr quint32 base = 1'690'000'000;
    feed(frames::myInfo(own));
    NodeInfo ownEntry = nodeEntry(own, QStringLiteral("Own"), QStringLiteral("OWN"));
    ownEntry.set_last_heard(base - 100);
    NodeInfo favouriteEntry = nodeEntry(favourite, QStringLiteral("Fav"), QStringLiteral("FAV"));
    favouriteEntry.set_last_heard(base - 90);
    favouriteEntry.set_is_favorite(true);
    NodeInfo mirrorEntry = nodeEntry(alsoOnMirror, QStringLiteral("Both"), QStringLiteral("BOTH"));
    mirrorEntry.set_last_heard(base - 80);
    feed(frames::nodeInfo(ownEntry));
    feed(frames::nodeInfo(favouriteEntry));
    feed(frames::nodeInfo(mirrorEntry));
    feed(frames::nodeInfo(nodeEntry(neverHeard, QStringLiteral("Silent"), QStringLiteral("SIL"))));
    exec(*node, QStringLiteral("UPDATE nodes SET on_mirror = 1 WHERE num = ?"), {qlonglong(alsoOnMirror)});

    // 10 000 new nodes heard one second apart, in batches as the pipeline hands them over, then
    // five senders of packets never heard before.
    PacketRouter r = router();
    for (quint32 start = 0; start < 10000; start += 1000) {
        QList<FromRadio> batch;
        for (quint32 i = start; i < start + 1000; ++i) {
            NodeInfo entry;
            entry.set_num(firstOfTheFlood + i);
            entry.set_last_heard(base + i);
            batch.append(frames::nodeInfo(entry));
        }
        EXPECT_TRUE(awaitResult(r.handleBatch(batch)).isEmpty());
    }
    QList<FromRadio> senders;
    for (quint32 i = 0; i < 5; ++i)
        senders.append(frames::text(0x200000 + i, frames::broadcast, 100 + i, QStringLiteral("hi"), base + 20000));
    EXPECT_TRUE(awaitResult(r.handleBatch(senders)).isEmpty());

    const auto heardOnRadio = [this] {
        return rows(*node, QStringLiteral("SELECT count(*) AS n FROM nodes WHERE on_radio = 1"))
            .first()
            .value(u"n")
            .toLongLong();
    };
    EXPECT_EQ(heardOnRadio(), 10000);
    EXPECT_TRUE(nodeRow(own)) << "the own node stays";
    EXPECT_TRUE(nodeRow(favourite)) << "a favourite stays";
    EXPECT_FALSE(nodeRow(neverHeard)) << "a node never heard goes first";
    const std::optional<Node> mirrored = nodeRow(alsoOnMirror);
    ASSERT_TRUE(mirrored) << "a node the mirror knows too stays as the mirror's";
    EXPECT_FALSE(mirrored->onRadio);
    // 10 007 other nodes for 9 998 places: the nine heard longest ago went (the silent one, the
    // mirror's one, seven of the flood).
    for (quint32 i = 0; i < 7; ++i) EXPECT_FALSE(nodeRow(firstOfTheFlood + i)) << i;
    EXPECT_TRUE(nodeRow(firstOfTheFlood + 7));
    EXPECT_TRUE(nodeRow(firstOfTheFlood + 9999));
    for (quint32 i = 0; i < 5; ++i) EXPECT_TRUE(nodeRow(0x200000 + i)) << "the newest sender " << i;

    // The node only the mirror knows now is heard on the radio again: it takes a place among the
    // 10 000, and the node heard longest ago leaves it.
    EXPECT_TRUE(awaitResult(r.handleBatch({frames::text(alsoOnMirror, frames::broadcast, 200, QStringLiteral("back"),
                                                        base + 20001)}))
                    .isEmpty());
    EXPECT_EQ(heardOnRadio(), 10000);
    const std::optional<Node> back = nodeRow(alsoOnMirror);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->onRadio);
    EXPECT_FALSE(nodeRow(firstOfTheFlood + 7)) << "the oldest of the flood made room";
    EXPECT_TRUE(nodeRow(firstOfTheFlood + 8));
}

}  // namespace
