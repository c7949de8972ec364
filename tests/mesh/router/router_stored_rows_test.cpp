// Every stored value of the node rows, messages and positions that frames leave, compared with the
// rows this router wrote when the file router_stored_rows.txt was taken: a change to how the router
// writes (other statements, fewer of them) must leave the very same rows, to the text of each time
// and the type of each value. The frames run in a fixed local zone three hours east of UTC, so
// that the stored times carry an offset of their own whatever the machine's zone.
//
// After a deliberate change of what is stored, TARVOLT_STORED_ROWS_OUT=<file> writes the rows the
// router leaves now to that file, to be read through and taken as the new router_stored_rows.txt.

#include "router_fixture.h"

#include "core/proto/node_id.h"
#include "store/schema/schema.h"
#include "support/local_zone.h"

#include <QFile>
#include <QRandomGenerator>

#include <time.h>

#include <algorithm>

using namespace durazodaze;

namespace {

constexpr quint32 storedOwn = 0x0A;
constexpr quint32 storedEarlier = 1'699'990'000;  // before the fixture's clock (1 700 000 000)
constexpr quint32 storedLater = 1'700'090'000;    // after it

NodeInfo storedEntry(quint32 num, const char* longName, const char* shortName, const QByteArray& key = {}) {
    NodeInfo info;
    info.set_num(num);
    *info.mutable_user() = makeUser({.id = nodeIdString(num),
                                     .longName = QString::fromUtf8(longName),
                                     .shortName = QString::fromUtf8(shortName),
                                     .hwModel = HardwareModel(9),
                                     .publicKey = key});
    return info;
}

NodeInfo withPosition(NodeInfo info, int latI, int lonI, quint32 time, bool altitude = true) {
    *info.mutable_position() = makePosition({.latitudeI = latI, .longitudeI = lonI, .time = time});
    if (!altitude) info.mutable_position()->clear_altitude();
    return info;
}

FromRadio storedText(quint32 from, quint32 to, quint32 id, quint32 rxTime, float snr, int rssi, quint32 channel = 0) {
    MeshPacket p = frames::received(from, to, id, TEXT_MESSAGE_APP,
                                    QByteArrayLiteral("текст ") + QByteArray::number(id), rxTime, channel);
    p.set_rx_snr(snr);
    p.set_rx_rssi(rssi);
    p.set_hop_start(3);
    p.set_hop_limit(1);
    return frames::packet(p);
}

// The node entries and packets of a download and of the traffic after it, as batches.
struct StoredRowsCase {
    const char* name;
    QStringList setup;  // rows known before the frames
    QList<QList<FromRadio>> batches;
};

QList<StoredRowsCase> storedRowsCases() {
    const QString known = QStringLiteral(
        "INSERT INTO nodes (num, long_name, last_heard, first_heard, public_key, new_public_key, radio_good_lat, "
        "radio_good_lon, radio_good_at, on_radio, on_mirror, is_favorite, is_ignored) VALUES ");
    QList<StoredRowsCase> cases;

    // The radio's node database, first on an empty file and then again over what it left.
    NodeInfo own = storedEntry(storedOwn, "Своя", "СВ", QByteArray(32, 'o'));
    own.set_last_heard(storedEarlier);
    NodeInfo ownShortKey = storedEntry(storedOwn, "Своя", "СВ", QByteArray(31, 'p'));
    NodeInfo keyed = withPosition(storedEntry(0x11, "Ключ", "K1", "k-1"), 550000000, 370000000, storedEarlier);
    keyed.set_last_heard(storedEarlier + 10);
    keyed.set_snr(2.5f);
    keyed.set_hops_away(2);
    keyed.mutable_device_metrics()->set_battery_level(77);
    keyed.mutable_device_metrics()->set_voltage(3.9f);
    NodeInfo keyedAgain = keyed;
    keyedAgain.mutable_user()->set_public_key("k-2");
    keyedAgain.set_last_heard(storedEarlier + 5);
    NodeInfo bare;
    bare.set_num(0x12);
    NodeInfo noNames = withPosition(storedEntry(0x13, "", "", "k-3"), 505000000, 305000000, storedEarlier + 20);
    noNames.set_via_mqtt(true);
    noNames.set_is_favorite(true);
    NodeInfo aheadOfClock = withPosition(storedEntry(0x14, "Вперёд", "FW"), 100000000, 100000000, storedLater, false);
    aheadOfClock.set_last_heard(storedLater);
    aheadOfClock.set_is_ignored(true);
    NodeInfo noPositionTime = withPosition(storedEntry(0x15, "Без времени", "BT", "k-5"), 200000000, 200000000, 0);
    NodeInfo zeroLatitude = withPosition(storedEntry(0x16, "Ноль", "Z0"), 0, 200000000, storedEarlier);
    cases.append({"a download on an empty file, then again over its rows",
                  {},
                  {{frames::myInfo(storedOwn), frames::metadata(QStringLiteral("2.6.1.rows")), frames::nodeInfo(own),
                    frames::nodeInfo(keyed), frames::nodeInfo(bare), frames::nodeInfo(noNames)},
                   {frames::nodeInfo(aheadOfClock), frames::nodeInfo(noPositionTime), frames::nodeInfo(zeroLatitude)},
                   {frames::nodeInfo(ownShortKey), frames::nodeInfo(keyedAgain), frames::nodeInfo(noNames),
                    frames::nodeInfo(bare), frames::nodeInfo(aheadOfClock)}}});

    // Entries over rows another source wrote: stored keys (equal, other, empty), good positions
    // (older, newer), times (later than the clock, no date at all), a row only the mirror knows.
    NodeInfo sameKey = withPosition(storedEntry(0x21, "Тот же", "S1", "same"), 560000000, 380000000, storedEarlier);
    NodeInfo otherKey = withPosition(storedEntry(0x22, "Другой", "O2", "new"), 570000000, 390000000, storedEarlier);
    otherKey.set_last_heard(storedEarlier);
    NodeInfo emptyStored = storedEntry(0x23, "Пустой", "E3", "filled");
    emptyStored.set_last_heard(storedEarlier + 30);
    NodeInfo mirrorOnly = withPosition(storedEntry(0x24, "Зеркало", "M4", "m"), 580000000, 400000000, storedEarlier);
    mirrorOnly.set_last_heard(storedEarlier + 40);
    NodeInfo noDate = storedEntry(0x25, "Дата", "D5");
    noDate.set_last_heard(storedEarlier + 50);
    NodeInfo ownAgain = storedEntry(storedOwn, "Своя", "СВ", QByteArray(32, 'q'));
    cases.append(
        {"entries over stored rows",
         {known + QStringLiteral("(0x21, 'A', '2023-11-14T10:00:00.000Z', NULL, x'73616d65', NULL, 1.5, 2.5, "
                                 "'2023-11-14T23:00:00.000+03:00', 1, 0, 0, 0)"),
          known + QStringLiteral("(0x22, 'B', '2031-01-01T00:00:00.000Z', '2023-01-01T00:00:00.000Z', x'6f6c64', "
                                 "x'6f6c646572', 3.5, 4.5, '2022-01-01T00:00:00.000Z', 1, 0, 1, 1)"),
          known + QStringLiteral("(0x23, 'C', NULL, NULL, x'', NULL, NULL, NULL, NULL, 0, 0, 0, 0)"),
          known + QStringLiteral("(0x24, 'D', '2023-11-14T12:00:00.000+02:00', NULL, NULL, NULL, NULL, NULL, NULL, "
                                 "0, 1, 0, 0)"),
          known + QStringLiteral("(0x25, 'E', 'yesterday', 'long ago', NULL, NULL, NULL, NULL, 'no date', 1, 0, 0, "
                                 "0)"),
          known + QStringLiteral("(0x0A, 'F', NULL, NULL, x'00', NULL, NULL, NULL, NULL, 1, 0, 0, 0)")},
         {{frames::myInfo(storedOwn)},
          {frames::nodeInfo(sameKey), frames::nodeInfo(otherKey), frames::nodeInfo(emptyStored),
           frames::nodeInfo(mirrorOnly), frames::nodeInfo(noDate), frames::nodeInfo(ownAgain)}}});

    // Packets from known and unknown senders: texts at earlier, later and no times, direct and on
    // both channels, signed, bridged, a second copy; a user record, a position and device metrics.
    User user = makeUser({.id = nodeIdString(0x33),
                          .longName = QStringLiteral("Пользователь"),
                          .shortName = QStringLiteral("U3"),
                          .publicKey = QByteArray("user-key")});
    MeshPacket signedText =
        frames::received(0x31, frames::broadcast, 0x505, TEXT_MESSAGE_APP, "подписано", storedEarlier + 400, 1);
    signedText.set_xeddsa_signed(true);
    signedText.set_via_mqtt(true);
    Telemetry telemetry;
    telemetry.mutable_device_metrics()->set_battery_level(15);
    telemetry.mutable_device_metrics()->set_uptime_seconds(3600);
    cases.append(
        {"packets from known and unknown senders",
         {known + QStringLiteral("(0x31, 'K', '2023-11-14T10:00:00.000Z', '2023-01-01T00:00:00.000Z', NULL, NULL, "
                                 "NULL, NULL, NULL, 1, 0, 0, 0)"),
          known + QStringLiteral("(0x32, 'L', '2031-01-01T00:00:00.000Z', NULL, NULL, NULL, NULL, NULL, NULL, 0, "
                                 "1, 0, 0)")},
         {{frames::myInfo(storedOwn), storedText(0x31, frames::broadcast, 0x501, storedEarlier + 100, 1.25f, -80),
           storedText(0x31, storedOwn, 0x502, storedEarlier + 50, -3.5f, -101),
           storedText(0x32, frames::broadcast, 0x503, 0, 0.0f, 0, 1),
           storedText(0x34, frames::broadcast, 0x504, storedLater, 6.0f, -60)},
          {frames::packet(signedText), storedText(0x31, frames::broadcast, 0x501, storedEarlier + 200, 9.0f, -50),
           frames::payload(0x33, frames::broadcast, NODEINFO_APP, user, storedEarlier + 300),
           frames::payload(0x32, frames::broadcast, POSITION_APP,
                           makePosition({.latitudeI = 510000000, .longitudeI = 320000000, .time = storedEarlier}),
                           storedEarlier + 310),
           frames::payload(0x34, frames::broadcast, TELEMETRY_APP, telemetry, storedEarlier + 320)}}});

    // A download and traffic as the radio brings them, in the pipeline's batches.
    QRandomGenerator random(4242);
    QList<FromRadio> all{
        frames::myInfo(storedOwn),
        frames::channel(makeChannel(0, Channel_Role_PRIMARY, makeChannelSettings({}, QByteArray(1, 1)))),
        frames::channel(
            makeChannel(1, Channel_Role_SECONDARY, makeChannelSettings(QStringLiteral("Дача"), QByteArray(1, 1))))};
    // The own node's entry with a key of a length the radio would not take for itself.
    all.append(frames::nodeInfo(storedEntry(storedOwn, "Своя", "СВ", QByteArray(31, 'w'))));
    for (quint32 i = 0; i < 80; ++i) {
        const quint32 num = 0x100 + i * 7;
        NodeInfo entry;
        entry.set_num(num);
        if (random.bounded(100) < 70)
            *entry.mutable_user() = makeUser({.id = nodeIdString(num),
                                              .longName = QStringLiteral("Узел %1").arg(i),
                                              .shortName = QStringLiteral("N%1").arg(i % 10),
                                              .publicKey = QByteArray(32, char(i))});
        if (random.bounded(100) < 50)
            *entry.mutable_position() = makePosition({.latitudeI = 500000000 + random.bounded(20000000),
                                                      .longitudeI = 300000000 + random.bounded(20000000),
                                                      .altitude = 150,
                                                      .time = storedEarlier + i});
        if (random.bounded(100) < 60) entry.mutable_device_metrics()->set_battery_level(quint32(random.bounded(101)));
        entry.set_last_heard(random.bounded(10) == 0 ? 0 : storedEarlier - 5000 + i * 13);
        entry.set_snr(float(random.bounded(40)) / 4 - 5);
        entry.set_hops_away(quint32(random.bounded(4)));
        all.append(frames::nodeInfo(entry));
    }
    for (quint32 i = 0; i < 400; ++i) {
        const bool direct = i % 5 == 0;
        const quint32 from = random.bounded(10) == 0 ? 0x9000 + i : 0x100 + quint32(random.bounded(80)) * 7;
        const quint32 rxTime = random.bounded(20) == 0 ? 0 : storedEarlier - 6000 + i * 30;
        all.append(storedText(from, direct ? storedOwn : frames::broadcast, 0x10000 + i, rxTime,
                              float(random.bounded(40)) / 4 - 5, -60 - random.bounded(50), direct ? 0 : i % 2));
    }
    StoredRowsCase traffic{"a download and its traffic in batches of 25", {}, {}};
    for (qsizetype start = 0; start < all.size(); start += 25) traffic.batches.append(all.mid(start, 25));
    cases.append(traffic);
    return cases;
}

class RouterStoredRows : public RouterFixture {
protected:
    // Every row of `table` in `order`, each value as SQLite quotes it (a value's type shows).
    QString dump(const QString& table, const QString& order) {
        QStringList quoted;
        for (const Schema::Column& column : Schema::table(table).columns)
            quoted.append(QStringLiteral("quote(\"%1\")").arg(column.name));
        QStringList lines;
        for (const SqlRow& row : rows(*node, QStringLiteral("SELECT %1 AS r FROM \"%2\" ORDER BY %3")
                                                 .arg(quoted.join(QStringLiteral(" || '|' || ")), table, order)))
            lines.append(row.valueAt(0).toString());
        return lines.join(QLatin1Char('\n'));
    }

    void reset(const QStringList& setup) {
        for (const char* table : {"messages", "positions", "telemetry_log", "nodes", "my_node"})
            exec(*node, QStringLiteral("DELETE FROM \"%1\"").arg(QLatin1String(table)));
        for (const QString& sql : setup) exec(*node, sql);
    }
};

TEST_F(RouterStoredRows, FramesLeaveTheRowsTheyAlwaysLeft) {
    const LocalZone zone("MSK-3");
    now = QDateTime::fromSecsSinceEpoch(1'700'000'000);  // a local time made in that zone
    awaitResult(app->setSetting(QStringLiteral("mirror.jammerZones"),
                                QStringLiteral(R"({"zones":[{"lat_min":50,"lat_max":51,"lon_min":30,"lon_max":31}],)"
                                               R"("exclude_zero":false})")));
    QString actual;
    for (const StoredRowsCase& c : storedRowsCases()) {
        reset(c.setup);
        PacketRouter r = router();
        for (const QList<FromRadio>& batch : c.batches) {
            const QList<FrameFailure> failures = awaitResult(r.handleBatch(batch));
            for (const FrameFailure& failure : failures) ADD_FAILURE() << c.name << ": " << failure.error.toStdString();
        }
        actual += QStringLiteral("== %1\n-- nodes\n%2\n-- messages\n%3\n-- positions\n%4\n")
                      .arg(QString::fromUtf8(c.name), dump(QStringLiteral("nodes"), QStringLiteral("num")),
                           dump(QStringLiteral("messages"), QStringLiteral("id")),
                           dump(QStringLiteral("positions"), QStringLiteral("id")));
    }

    const QString out = qEnvironmentVariable("TARVOLT_STORED_ROWS_OUT");
    if (!out.isEmpty()) {
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(actual.toUtf8());
    }
    QFile expectedFile(qEnvironmentVariable("TARVOLT_SOURCE_DIR") +
                       QStringLiteral("/tests/mesh/router/router_stored_rows.txt"));
    ASSERT_TRUE(expectedFile.open(QIODevice::ReadOnly)) << expectedFile.fileName().toStdString();
    const QStringList expected = QString::fromUtf8(expectedFile.readAll()).split(QLatin1Char('\n'));
    const QStringList lines = actual.split(QLatin1Char('\n'));
    // Line by line, so that a difference names its row.
    for (qsizetype i = 0; i < std::max(expected.size(), lines.size()); ++i) {
        const QString want = expected.value(i, QStringLiteral("<none>"));
        const QString got = lines.value(i, QStringLiteral("<none>"));
        EXPECT_EQ(got, want) << "line " << i + 1;
        if (got != want) break;
    }
}

}  // namespace
