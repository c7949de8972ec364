// The ingest on a real node database file.
#include "mirror/mirror_ingest.h"
#include "mirror/mirror_json.h"
#include "mirror_test_support.h"
#include "store/app_database.h"
#include "store/sql/database.h"
#include "store/sql/sql_connection.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr qint64 own = 0xa1b2c3d4;
constexpr qint64 peer = 0x00000042;
const QString peerId = QStringLiteral("!00000042");

class MirrorIngestTest : public TempDirTest {
protected:
    void SetUp() override {
        db =
            std::make_unique<AppDatabase>(std::make_unique<Database>(AppDatabase::defaultOptions(path("node.sqlite"))));
        exec(QStringLiteral("INSERT INTO my_node (id, my_node_num) VALUES (0, ?)"), {own});
        ingest = std::make_unique<MirrorIngest>(*db, options());
    }
    void TearDown() override {
        ingest.reset();
        db->close().waitForFinished();
    }

    MirrorIngest::Options options(bool acceptKeys = true) {
        MirrorIngest::Options o;
        o.acceptKeys = acceptKeys;
        o.now = [this] { return now; };
        return o;
    }

    void exec(const QString& sql, const QVariantList& params = {}) {
        db->runSync([&](SqlConnection& c) { c.exec(sql, params); });
    }
    QVariant value(const QString& sql, const QVariantList& params = {}) {
        return db->runSync([&](SqlConnection& c) { return c.queryValue(sql, params); });
    }
    QVariant node(const QString& column, qint64 num = peer) {
        return value(QStringLiteral("SELECT \"%1\" FROM nodes WHERE num = ?").arg(column), {num});
    }
    QVariant message(const QString& column, qint64 packetId, qint64 from = peer) {
        return value(QStringLiteral("SELECT \"%1\" FROM messages WHERE packet_id = ? AND from_num = ?").arg(column),
                     {packetId, from});
    }
    qint64 count(const QString& table) { return value(QStringLiteral("SELECT count(*) FROM ") + table).toLongLong(); }

    // A radio node row as the packet router leaves it.
    void radioNode(const QString& longName, qint64 hwModel = 9) {
        exec(QStringLiteral("INSERT INTO nodes (num, user_id, long_name, short_name, hw_model, on_radio) "
                            "VALUES (?, ?, ?, 'RB', ?, 1)"),
             {peer, peerId, longName, hwModel});
    }

    static MirrorNode mirrorNode(const QString& id = peerId) {
        MirrorNode n;
        n.nodeId = id;
        return n;
    }

    static MirrorMessage mirrorMessage(qint64 id, std::optional<qint64> packetId,
                                       const QString& text = QStringLiteral("hi")) {
        MirrorMessage m;
        m.id = id;
        m.fromId = peerId;
        m.packetId = packetId;
        m.text = text;
        m.channel = QStringLiteral("LongFast");
        return m;
    }

    static QDateTime at(int hour) { return QDateTime(QDate(2024, 5, 1), QTime(hour, 0), Qt::UTC).toLocalTime(); }

    QDateTime now = at(20);
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<MirrorIngest> ingest;
};

}  // namespace

TEST_F(MirrorIngestTest, NodeIdTexts) {
    EXPECT_EQ(MirrorIngest::nodeNumber(QStringLiteral("!a1b2c3d4")), 0xa1b2c3d4u);
    EXPECT_EQ(MirrorIngest::nodeNumber(QStringLiteral("A1B2C3D4")), 0xa1b2c3d4u);
    for (const char* bad : {"!a1b2c3d", "!a1b2c3g4", "!!a1b2c3d4", "0x123456", "+1234567", " a1b2c3d4", "", "!"})
        EXPECT_FALSE(MirrorIngest::nodeNumber(QString::fromLatin1(bad))) << bad;
}

TEST_F(MirrorIngestTest, RadioValuesWinAndOnlyGapsAreFilled) {
    // Heard on the radio with a long name: kept.
    radioNode(QStringLiteral("Base"));
    MirrorNode n = mirrorNode();
    n.longName = QStringLiteral("Other");
    n.hwModel = 43;
    n.batteryLevel = 80;
    await(ingest->nodes({n}));
    EXPECT_EQ(node(QStringLiteral("long_name")).toString(), QStringLiteral("Base"));
    EXPECT_EQ(node(QStringLiteral("hw_model")).toLongLong(), 9);
    EXPECT_EQ(node(QStringLiteral("battery_level")).toLongLong(), 80);  // was empty
    EXPECT_EQ(node(QStringLiteral("on_mirror")).toLongLong(), 1);
    EXPECT_EQ(node(QStringLiteral("on_radio")).toLongLong(), 1);

    // An empty stored name and a stored model 0 count as gaps.
    exec(QStringLiteral("UPDATE nodes SET long_name = '', hw_model = 0"));
    await(ingest->nodes({n}));
    EXPECT_EQ(node(QStringLiteral("long_name")).toString(), QStringLiteral("Other"));
    EXPECT_EQ(node(QStringLiteral("hw_model")).toLongLong(), 43);

    // Known only from the mirror: every new mirror value replaces; a missing one leaves it.
    exec(QStringLiteral("UPDATE nodes SET on_radio = 0, long_name = 'Base'"));
    n.hwModel.reset();
    await(ingest->nodes({n}));
    EXPECT_EQ(node(QStringLiteral("long_name")).toString(), QStringLiteral("Other"));
    EXPECT_EQ(node(QStringLiteral("hw_model")).toLongLong(), 43);
    EXPECT_EQ(node(QStringLiteral("short_name")).toString(), QStringLiteral("RB"));
}

TEST_F(MirrorIngestTest, PositionsGoodPointsAndLastHeard) {
    MirrorNode n = mirrorNode();
    n.lastLat = 59.9;
    n.lastLon = 30.3;
    n.positionCorrected = true;
    n.positionAt = at(9);
    n.lastGoodLat = 59.8;
    n.lastGoodLon = 30.2;
    n.lastGoodAt = at(8);
    n.lastSeenAt = at(10);
    await(ingest->nodes({n}));
    EXPECT_DOUBLE_EQ(node(QStringLiteral("mirror_lat")).toDouble(), 59.9);
    EXPECT_EQ(node(QStringLiteral("mirror_corrected")).toLongLong(), 1);
    EXPECT_DOUBLE_EQ(node(QStringLiteral("mirror_good_lon")).toDouble(), 30.2);
    EXPECT_FALSE(node(QStringLiteral("mirror_good_at")).isNull());
    // The first heard time follows the last heard one.
    EXPECT_EQ(node(QStringLiteral("first_heard")), node(QStringLiteral("last_heard")));

    // Without a position the four position columns stay; without a whole good point the three
    // good-point columns are cleared; an older last-heard time never moves it back.
    MirrorNode later = mirrorNode();
    later.lastLat = 1.0;  // no longitude
    later.lastGoodLat = 1.0;
    later.lastGoodLon = 2.0;  // no time
    later.lastSeenAt = at(7);
    const QVariant heard = node(QStringLiteral("last_heard"));
    await(ingest->nodes({later}));
    EXPECT_DOUBLE_EQ(node(QStringLiteral("mirror_lat")).toDouble(), 59.9);
    EXPECT_DOUBLE_EQ(node(QStringLiteral("mirror_lon")).toDouble(), 30.3);
    EXPECT_EQ(node(QStringLiteral("mirror_corrected")).toLongLong(), 1);
    EXPECT_FALSE(node(QStringLiteral("mirror_position_at")).isNull());
    EXPECT_TRUE(node(QStringLiteral("mirror_good_lat")).isNull());
    EXPECT_TRUE(node(QStringLiteral("mirror_good_lon")).isNull());
    EXPECT_TRUE(node(QStringLiteral("mirror_good_at")).isNull());
    EXPECT_EQ(node(QStringLiteral("last_heard")), heard);

    // A later one moves it forward, even when stored with another offset.
    later.lastSeenAt = QDateTime(QDate(2024, 5, 1), QTime(13, 0), Qt::OffsetFromUTC, 3 * 3600);  // 10:00 UTC + 3h
    later.lastSeenAt = later.lastSeenAt->addSecs(3600);
    await(ingest->nodes({later}));
    EXPECT_NE(node(QStringLiteral("last_heard")), heard);
}

TEST_F(MirrorIngestTest, FirmwareAndKeys) {
    MirrorNode self = mirrorNode(QStringLiteral("!a1b2c3d4"));
    self.firmwareVersion = QStringLiteral("9.9.9");
    MirrorNode other = mirrorNode();
    other.firmwareVersion = QStringLiteral("2.5.1");
    other.publicKey = QString(64, QLatin1Char('a'));
    await(ingest->nodes({self, other}));
    EXPECT_TRUE(node(QStringLiteral("firmware_version"), own).isNull());
    EXPECT_EQ(node(QStringLiteral("firmware_version")).toString(), QStringLiteral("2.5.1"));
    EXPECT_EQ(node(QStringLiteral("public_key")).toByteArray(), QByteArray(32, char(0xaa)));

    // A stored key is never replaced.
    other.publicKey = QString(64, QLatin1Char('b'));
    await(ingest->nodes({other}));
    EXPECT_EQ(node(QStringLiteral("public_key")).toByteArray(), QByteArray(32, char(0xaa)));

    // A mirror not reached over https never fills a key.
    MirrorIngest plain(*db, options(false));
    MirrorNode third = mirrorNode(QStringLiteral("!00000043"));
    third.publicKey = QString(64, QLatin1Char('c'));
    await(plain.nodes({third}));
    EXPECT_TRUE(node(QStringLiteral("public_key"), 0x43).isNull());
    EXPECT_EQ(node(QStringLiteral("on_mirror"), 0x43).toLongLong(), 1);
}

TEST_F(MirrorIngestTest, NodeIdsThatAreNoNodeNumberAreSkipped) {
    await(ingest->nodes({mirrorNode(QStringLiteral("!1234567")), mirrorNode(QStringLiteral("!1234567g")),
                         mirrorNode(QStringLiteral("00000042"))}));
    EXPECT_EQ(count(QStringLiteral("nodes")), 1);
    EXPECT_EQ(node(QStringLiteral("user_id")).toString(), QStringLiteral("00000042"));
}

TEST_F(MirrorIngestTest, SideBySideIngestsNeverMoveLastHeardBack) {
    MirrorNode older = mirrorNode();
    older.lastSeenAt = at(8);
    MirrorNode newer = mirrorNode();
    newer.lastSeenAt = at(12);
    MirrorIngest second(*db, options());
    // Both orders of arrival end with the newer time.
    for (int round = 0; round < 2; ++round) {
        exec(QStringLiteral("DELETE FROM nodes"));
        QFuture<void> a = (round == 0 ? ingest.get() : &second)->nodes({newer});
        QFuture<void> b = (round == 0 ? &second : ingest.get())->nodes({older});
        await(a);
        await(b);
        EXPECT_EQ(
            value(QStringLiteral("SELECT julianday(last_heard) = julianday(?) FROM nodes"), {at(12)}).toLongLong(), 1);
    }
}

TEST_F(MirrorIngestTest, MessagesAreKeyedByPacketAndSender) {
    // Without packet id: the negated mirror id; the same page twice updates the same row.
    MirrorMessage m = mirrorMessage(500, std::nullopt);
    m.receivedAt = at(9);
    m.toId = QStringLiteral("garbage");
    m.relays = {MirrorRelay{QStringLiteral("!00000001")}, MirrorRelay{QStringLiteral("!00000002")}, MirrorRelay{}};
    await(ingest->messages({m}));
    await(ingest->messages({m}));
    EXPECT_EQ(count(QStringLiteral("messages")), 1);
    EXPECT_EQ(message(QStringLiteral("mirror_id"), -500).toLongLong(), 500);
    EXPECT_EQ(message(QStringLiteral("to_num"), -500).toLongLong(), 4294967295LL);
    EXPECT_EQ(message(QStringLiteral("channel_key"), -500).toString(), QStringLiteral("longfast"));
    // Two named relaying nodes; the one the mirror could not name is not counted here.
    EXPECT_EQ(message(QStringLiteral("relay_count"), -500).toLongLong(), 2);
    EXPECT_EQ(message(QStringLiteral("heard_on_mirror"), -500).toLongLong(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT julianday(rx_time) = julianday(?) FROM messages"), {at(9)}).toLongLong(), 1);
}

TEST_F(MirrorIngestTest, InitThenLiveKeepsTheFirstTimeAndTheLargerRelayCount) {
    MirrorMessage m = mirrorMessage(7, 1234);
    m.sentAt = at(9);
    m.relays = {MirrorRelay{QStringLiteral("!00000001")}, MirrorRelay{QStringLiteral("!00000002")}};
    await(ingest->messages({m}));
    // The live copy comes to a new object (a new feed) with fewer relays so far.
    MirrorIngest live(*db, options());
    m.relays = {MirrorRelay{QStringLiteral("!00000001")}};
    await(live.messages({m}, true));
    EXPECT_EQ(message(QStringLiteral("relay_count"), 1234).toLongLong(), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT julianday(rx_time) = julianday(?) FROM messages"), {at(9)}).toLongLong(), 1);
    // A live message first seen now is stamped with the current time.
    await(live.messages({mirrorMessage(8, 1235)}, true));
    EXPECT_EQ(
        value(QStringLiteral("SELECT julianday(rx_time) = julianday(?) FROM messages WHERE packet_id = 1235"), {now})
            .toLongLong(),
        1);
}

TEST_F(MirrorIngestTest, AMessageFromTheRadioKeepsItsTextChannelAndTime) {
    exec(
        QStringLiteral("INSERT INTO messages (packet_id, from_num, to_num, channel, channel_key, body, rx_time, emoji, "
                       "heard_on_radio) VALUES (1234, ?, 4294967295, 0, 'primary', 'radio text', ?, 0, 1)"),
        {peer, at(6)});
    MirrorMessage m = mirrorMessage(7, 1234, QStringLiteral("mirror text"));
    m.receivedAt = at(9);
    m.emoji = 1;
    m.isBot = true;
    m.relays = {MirrorRelay{QStringLiteral("!00000001")}};
    await(ingest->messages({m}));
    EXPECT_EQ(message(QStringLiteral("body"), 1234).toString(), QStringLiteral("radio text"));
    EXPECT_EQ(message(QStringLiteral("channel_key"), 1234).toString(), QStringLiteral("primary"));
    EXPECT_EQ(value(QStringLiteral("SELECT julianday(rx_time) = julianday(?) FROM messages"), {at(6)}).toLongLong(), 1);
    EXPECT_EQ(message(QStringLiteral("heard_on_mirror"), 1234).toLongLong(), 1);
    EXPECT_EQ(message(QStringLiteral("mirror_id"), 1234).toLongLong(), 7);
    EXPECT_EQ(message(QStringLiteral("relay_count"), 1234).toLongLong(), 1);
    EXPECT_EQ(message(QStringLiteral("is_bot"), 1234).toLongLong(), 1);
    EXPECT_EQ(message(QStringLiteral("emoji"), 1234).toLongLong(), 1);
    m.emoji = 0;
    await(ingest->messages({m}));
    EXPECT_EQ(message(QStringLiteral("emoji"), 1234).toLongLong(), 1);
}

TEST_F(MirrorIngestTest, MessagesThatCannotBePlacedAreSkipped) {
    await(db->hideChannel(QStringLiteral("secret")));
    MirrorMessage noText = mirrorMessage(1, 1);
    noText.text.reset();
    MirrorMessage emptyText = mirrorMessage(2, 2, QString());
    MirrorMessage noChannel = mirrorMessage(3, 3);
    noChannel.channel.reset();
    MirrorMessage badSender = mirrorMessage(4, 4);
    badSender.fromId = QStringLiteral("!123");
    MirrorMessage hidden = mirrorMessage(5, 5);
    hidden.channel = QStringLiteral("Secret");
    MirrorMessage good = mirrorMessage(6, 6);
    good.toId = QStringLiteral("!a1b2c3d4");
    await(ingest->messages({noText, emptyText, noChannel, badSender, hidden, good}));
    EXPECT_EQ(count(QStringLiteral("messages")), 1);
    EXPECT_EQ(message(QStringLiteral("to_num"), 6).toLongLong(), own);
}

TEST_F(MirrorIngestTest, TheSendersNamesFillOnlyEmptyNames) {
    MirrorMessage m = mirrorMessage(1, 1);
    m.longName = QStringLiteral("Mirror Long");
    m.shortName = QStringLiteral("ML");
    await(ingest->messages({m}));
    EXPECT_EQ(node(QStringLiteral("long_name")).toString(), QStringLiteral("Mirror Long"));
    EXPECT_EQ(node(QStringLiteral("user_id")).toString(), peerId);
    EXPECT_EQ(node(QStringLiteral("on_mirror")).toLongLong(), 1);

    exec(QStringLiteral("UPDATE nodes SET short_name = '', on_mirror = 0"));
    m.longName = QStringLiteral("Renamed");
    m.shortName = QStringLiteral("RN");
    await(ingest->messages({m}));
    EXPECT_EQ(node(QStringLiteral("long_name")).toString(), QStringLiteral("Mirror Long"));
    EXPECT_EQ(node(QStringLiteral("short_name")).toString(), QStringLiteral("RN"));
    EXPECT_EQ(node(QStringLiteral("on_mirror")).toLongLong(), 1);

    // Without names no node row is made.
    MirrorMessage anonymous = mirrorMessage(2, 2);
    anonymous.fromId = QStringLiteral("!00000099");
    await(ingest->messages({anonymous}));
    EXPECT_EQ(count(QStringLiteral("nodes")), 1);
}

TEST_F(MirrorIngestTest, RelayReportsCountANodeOncePerMessage) {
    MirrorMessage m = mirrorMessage(7, 1234);
    m.relays = {MirrorRelay{QStringLiteral("!00000001")}};
    await(ingest->messages({m}));
    await(ingest->relay(7, MirrorRelay{QStringLiteral("!00000001")}));  // already counted
    EXPECT_EQ(message(QStringLiteral("relay_count"), 1234).toLongLong(), 1);
    await(ingest->relay(7, MirrorRelay{QStringLiteral("!00000002")}));
    await(ingest->relay(7, MirrorRelay{QStringLiteral("!00000002")}));
    EXPECT_EQ(message(QStringLiteral("relay_count"), 1234).toLongLong(), 2);
    // A report without node id counts each time it comes.
    for (int i = 0; i < 50; ++i) await(ingest->relay(7, MirrorRelay{}));
    EXPECT_EQ(message(QStringLiteral("relay_count"), 1234).toLongLong(), 52);
    // A message carrying only unnamed relays counts none of them.
    MirrorMessage unnamed = mirrorMessage(8, 1235);
    unnamed.relays = {MirrorRelay{}, MirrorRelay{}};
    await(ingest->messages({unnamed}));
    EXPECT_EQ(message(QStringLiteral("relay_count"), 1235).toLongLong(), 0);
    await(ingest->relay(99, MirrorRelay{}));  // no such message: nothing
    EXPECT_EQ(count(QStringLiteral("messages")), 2);
}

// A node time after now (a server clock running ahead, a forged year 9999) is stored as now plus a
// minute at most; earlier times and times within that minute stay as they are.
TEST_F(MirrorIngestTest, NodeTimesAfterNowAreTakenAsNow) {
    const QDateTime allowed = now.addSecs(MirrorIngest::clockAllowanceSecs);
    ASSERT_EQ(MirrorIngest::clockAllowanceSecs, 60);
    const struct {
        const char* name;
        QDateTime given;
        QDateTime stored;
    } cases[] = {
        {"year 9999", QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC), allowed},
        {"an hour ahead", now.addSecs(3600), allowed},
        {"61 seconds ahead", now.addSecs(61), allowed},
        {"60 seconds ahead", now.addSecs(60), now.addSecs(60)},
        {"in the past", at(9), at(9)},
    };
    quint32 num = 0x100;
    for (const auto& c : cases) {
        MirrorNode n = mirrorNode(QStringLiteral("!%1").arg(++num, 8, 16, QLatin1Char('0')));
        n.lastSeenAt = c.given;
        n.lastLat = 55.75;
        n.lastLon = 37.61;
        n.positionAt = c.given;
        n.lastGoodLat = 55.75;
        n.lastGoodLon = 37.61;
        n.lastGoodAt = c.given;
        await(ingest->nodes({n}));
        for (const char* column : {"last_heard", "mirror_position_at", "mirror_good_at"}) {
            EXPECT_EQ(value(QStringLiteral("SELECT julianday(\"%1\") = julianday(?) FROM nodes WHERE num = ?")
                                .arg(QLatin1String(column)),
                            {c.stored, qint64(num)})
                          .toLongLong(),
                      1)
                << c.name << " " << column << ": " << node(QString::fromLatin1(column), num).toString().toStdString();
        }
    }
}

TEST_F(MirrorIngestTest, AMirrorIdHeldByAnotherMessageDoesNotFailTheBatch) {
    await(ingest->messages({mirrorMessage(5, 100)}));
    // The same mirror id now names another packet (another mirror, or a renumbered one).
    await(ingest->messages({mirrorMessage(5, 200), mirrorMessage(6, 300)}));
    EXPECT_EQ(count(QStringLiteral("messages")), 3);
    EXPECT_TRUE(message(QStringLiteral("mirror_id"), 100).isNull());
    EXPECT_EQ(message(QStringLiteral("mirror_id"), 200).toLongLong(), 5);
    EXPECT_EQ(message(QStringLiteral("mirror_id"), 300).toLongLong(), 6);
}

TEST_F(MirrorIngestTest, ADatabaseFailureEndsTheCallAndKeepsEarlierRows) {
    exec(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON nodes WHEN NEW.num = 3 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    QFuture<void> done =
        ingest->nodes({mirrorNode(QStringLiteral("!00000001")), mirrorNode(QStringLiteral("!00000003")),
                       mirrorNode(QStringLiteral("!00000004"))});
    EXPECT_TRUE(waitFor([&] { return done.isFinished(); }));
    EXPECT_THROW(done.waitForFinished(), std::exception);
    EXPECT_EQ(count(QStringLiteral("nodes")), 1);
}
