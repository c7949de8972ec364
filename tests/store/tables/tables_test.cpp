/*
 * Runs the table classes against real database files, mostly through the fixture's node handle. A
 * test fills a companion, which holds just the columns to write, passes it to insert, update or
 * upsert, and reads the result back as a row struct or through raw SQL when the stored form
 * matters. In a companion an absent column is left alone, while a present std::nullopt stands for
 * NULL, and most tests rest on that difference. Refusals come in two kinds: InvalidDataError for a
 * companion that breaks the column rules, raised before any SQL runs, and SqlError for what the
 * database rejects.
 */
#include "store/sql/sql_error.h"
#include "store/tables/channels_table.h"
#include "store/tables/config_blobs_table.h"
#include "store/tables/invalid_data_error.h"
#include "store/tables/messages_table.h"
#include "store/tables/my_node_table.h"
#include "store/tables/neighbors_table.h"
#include "store/tables/nodes_table.h"
#include "store/tables/positions_table.h"
#include "store/tables/telemetry_log_table.h"
#include "store/tables/traceroutes_table.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

namespace {

// Has milliseconds and an offset other than UTC, so a read only equals it if both survive storage
// as an instant: 14:03:07.250 at three hours ahead is 11:03:07.250 UTC.
const QDateTime kTime(QDate(2024, 5, 1), QTime(14, 3, 7, 250), Qt::OffsetFromUTC, 3 * 3600);

// The number is bound as a 64-bit value and not written into the text, so node numbers up to
// 4294967295 stay whole.
SqlExpr byNum(qint64 num) { return SqlExpr(QStringLiteral("\"num\" = ?"), {QVariant(qlonglong(num))}); }

// Adds short reads of a single stored row, both from the node database.
class TablesTest : public StoreFixture {
protected:
    // The optional result is dereferenced without a check, so the row has to exist; the same holds
    // for messageById. Where a row may be missing, the tests call selectOne or watchOne
    // themselves.
    Node nodeRow(qint64 num) { return *awaitResult(node->nodes().selectOne(byNum(num))); }
    Message messageById(qint64 id) {
        return *awaitResult(node->messages().selectOne(SqlExpr("\"id\" = ?", {QVariant(qlonglong(id))})));
    }
};

}  // namespace

// ---- nodes -------------------------------------------------------------------------------------

TEST_F(TablesTest, NodeInsertWithOnlyNumTakesTheDefaults) {
    NodesCompanion row;
    row.num = 4294967295;
    awaitResult(node->nodes().insert(row));
    // A default-built Node with the number set is the expected row. This ties the defaults of the
    // struct to those of the table: a change to one without the other fails here.
    Node expected;
    expected.num = 4294967295;
    EXPECT_EQ(nodeRow(4294967295), expected);
    // Exactly 20 characters: ten for "Node(num: " and ten for the digits. The number has to be
    // printed as unsigned.
    EXPECT_EQ(nodeRow(4294967295).toString().left(20), QStringLiteral("Node(num: 4294967295"));
}

TEST_F(TablesTest, NodeInsertWithoutNumGetsTheNextRowId) {
    NodesCompanion row;
    row.num = 10;
    awaitResult(node->nodes().insert(row));
    NodesCompanion noNum;
    noNum.longName = QStringLiteral("x");
    // The node number is the table's row id, so SQLite fills in the highest stored one plus 1,
    // here 10 + 1, and insert returns it.
    EXPECT_EQ(awaitResult(node->nodes().insert(noNum)), 11);
    EXPECT_EQ(nodeRow(11).longName, QStringLiteral("x"));
}

TEST_F(TablesTest, NodeUpdateChangesExactlyThePresentColumns) {
    NodesCompanion row;
    row.num = 7;
    row.longName = QStringLiteral("Alpha");
    row.latitude = 50.5;
    row.snr = 3.25;
    awaitResult(node->nodes().insert(row));

    NodesCompanion change;
    change.latitude = std::nullopt;  // present NULL clears
    change.isFavorite = true;
    // update returns the number of rows it changed. Only the latitude and the favourite flag are
    // in the companion, so the name and the snr of 3.25 have to survive.
    EXPECT_EQ(awaitResult(node->nodes().update(change, byNum(7))), 1);
    Node stored = nodeRow(7);
    EXPECT_FALSE(stored.latitude.has_value());
    EXPECT_TRUE(stored.isFavorite);
    EXPECT_EQ(stored.snr, 3.25);
    EXPECT_EQ(stored.longName, QStringLiteral("Alpha"));

    NodesCompanion bad;
    // The user id may not be NULL. The valid short name beside it must not be written either,
    // since the companion is refused as a whole; the comparison with the earlier row shows that.
    bad.userId = std::nullopt;
    bad.shortName = QStringLiteral("changed");
    EXPECT_THROW(awaitResult(node->nodes().update(bad, byNum(7))), InvalidDataError);
    EXPECT_EQ(nodeRow(7), stored);
}

TEST_F(TablesTest, WholeNodeWriteNeverClearsAStoredValue) {
    NodesCompanion row;
    row.num = 3;
    row.latitude = 12.5;
    awaitResult(node->nodes().insert(row));
    // The latitude of this struct is unset. upsertRow leaves such fields out and does not write
    // NULL, so the stored 12.5 stays while the short name is updated. Clearing a value therefore
    // takes a companion with a present std::nullopt.
    Node whole;
    whole.num = 3;
    whole.shortName = QStringLiteral("AB");
    awaitResult(node->nodes().upsertRow(whole));
    EXPECT_EQ(nodeRow(3).latitude, 12.5);
    EXPECT_EQ(nodeRow(3).shortName, QStringLiteral("AB"));
}

// The mirror's update rule: keep a stored name when the new one is empty.
TEST_F(TablesTest, NodeUpsertWithExpressionsReadsTheStoredAndTheNewRow) {
    const QString keep = QStringLiteral(
        "CASE WHEN excluded.\"long_name\" <> '' THEN excluded.\"long_name\" ELSE \"nodes\".\"long_name\" END");
    NodesCompanion update;
    // In SQLite's conflict clause "excluded" is the row that the insert tried to write, and the
    // table name stands for the stored row.
    update.longName = Value<QString>::sql(SqlExpr(keep));
    update.onMirror = Value<bool>::sql(SqlExpr("?", {1}));

    NodesCompanion first;
    first.num = 8;
    first.longName = QStringLiteral("Named");
    // No row 8 exists yet, so this call just inserts and the update companion has no effect.
    awaitResult(node->nodes().upsert(first, {}, update));
    NodesCompanion second;
    second.num = 8;
    second.longName = QString();
    // Now the key conflicts and the update applies. The new name is empty, so the CASE takes its
    // ELSE branch and keeps "Named", and the mirror flag takes the bound 1.
    awaitResult(node->nodes().upsert(second, {}, update));
    EXPECT_EQ(nodeRow(8).longName, QStringLiteral("Named"));
    EXPECT_TRUE(nodeRow(8).onMirror);
}

// Rows of one shape share a prepared statement; an expression's text is part of the shape, and
// an upsert without its own update evaluates the insert's expressions again, with their values.
TEST_F(TablesTest, ExpressionSlotsKeepTheirOwnStatementAndValues) {
    // Builds rows with the same columns set, which differ just in the SQL function and the bound
    // name.
    auto named = [](qint64 num, const QString& function, const QString& name) {
        NodesCompanion row;
        row.num = num;
        row.longName = Value<QString>::sql(SqlExpr(function + QStringLiteral("(?)"), {name}));
        row.snr = 1.5;
        return row;
    };
    awaitResult(node->nodes().insert(named(20, "upper", "Ab")));
    // Row 21 differs from row 20 only in the text of its expression. If that text were not part of
    // the shape, "Ab" would go through upper here as well and give "AB".
    awaitResult(node->nodes().insert(named(21, "lower", "Ab")));
    // This row has the shape of row 20 again but another bound value. It must come out as "CD", so
    // values left from the earlier run must not be used.
    awaitResult(node->nodes().insert(named(22, "upper", "Cd")));
    EXPECT_EQ(nodeRow(20).longName, QStringLiteral("AB"));
    EXPECT_EQ(nodeRow(21).longName, QStringLiteral("ab"));
    EXPECT_EQ(nodeRow(22).longName, QStringLiteral("CD"));

    NodesCompanion again = named(21, "upper", "Ef");
    again.snr = std::nullopt;  // present NULL: the stored row takes it
    // Row 21 exists, so the upsert takes the update path. No update companion is given, so
    // upper('Ef') is evaluated there and replaces "ab", and row 20 with its own text stays as it
    // was.
    awaitResult(node->nodes().upsert(again));
    EXPECT_EQ(nodeRow(21).longName, QStringLiteral("EF"));
    EXPECT_FALSE(nodeRow(21).snr.has_value());
    EXPECT_EQ(nodeRow(20).longName, QStringLiteral("AB"));
}

TEST_F(TablesTest, PrefixedReadMapsTheSameAsAPlainRead) {
    NodesCompanion row;
    row.num = 5;
    row.longName = QStringLiteral("Five");
    row.publicKey = QByteArray(32, '\x07');
    row.lastHeard = kTime;
    awaitResult(node->nodes().insert(row));
    QStringList cols;
    // Each column gets the alias "nodes.<name>", so a join can carry columns of other tables
    // without a clash. The prefix given to fromRow below has to match the part before the dot.
    for (const ColumnShape& c : Node::tableShape().columns)
        cols.append(QStringLiteral("n.\"%1\" AS \"nodes.%1\"").arg(c.sqlName));
    // Node 5 has no messages. The LEFT JOIN still gives one row for it, with a NULL message id
    // that the mapping has to ignore.
    const QList<SqlRow> joined = rows(
        *node,
        QStringLiteral("SELECT %1, m.\"id\" FROM \"nodes\" n LEFT JOIN \"messages\" m ON m.\"from_num\" = n.\"num\"")
            .arg(cols.join(", ")));
    ASSERT_EQ(joined.size(), 1);
    EXPECT_EQ(Node::fromRow(joined.first(), "nodes"), nodeRow(5));
    EXPECT_EQ(nodeRow(5).lastHeard, kTime);
}

// ---- messages ----------------------------------------------------------------------------------

TEST_F(TablesTest, MessageInsertWithTheRequiredValuesTakesTheDefaults) {
    const qint64 first = awaitResult(node->messages().insert(MessagesCompanion::insert(1, 2, 4294967295, "a", kTime)));
    exec(*node, "DELETE FROM \"messages\"");
    // The table is empty again at this point. A plain SQLite row id would start over at 1 and
    // equal the first id, so the check below only holds if used ids are remembered. The negative
    // packet id is stored as given.
    const qint64 id = awaitResult(node->messages().insert(MessagesCompanion::insert(-5, 2, 4294967295, "b", kTime)));
    EXPECT_GT(id, first);  // ids are never given again

    // The fields not set here keep the struct's defaults and must equal what the table filled in
    // for the columns that the insert left out.
    Message expected;
    expected.id = id;
    expected.packetId = -5;
    expected.fromNum = 2;
    expected.toNum = 4294967295;
    expected.body = "b";
    expected.rxTime = kTime;
    EXPECT_EQ(messageById(id), expected);
}

TEST_F(TablesTest, MessageIdentityIsPacketAndSender) {
    awaitResult(node->messages().insert(MessagesCompanion::insert(100, 1, 2, "a", kTime)));
    // Packet 100 from sender 1 is already stored, so it is refused although the text differs. The
    // same packet id from sender 3 is another message and is accepted.
    EXPECT_THROW(awaitResult(node->messages().insert(MessagesCompanion::insert(100, 1, 2, "b", kTime))), SqlError);
    EXPECT_NO_THROW(awaitResult(node->messages().insert(MessagesCompanion::insert(100, 3, 2, "c", kTime))));

    MessagesCompanion m1 = MessagesCompanion::insert(1, 9, 2, "m1", kTime);
    MessagesCompanion m2 = MessagesCompanion::insert(2, 9, 2, "m2", kTime);
    MessagesCompanion m3 = MessagesCompanion::insert(3, 9, 2, "m3", kTime);
    m3.mirrorId = 77;
    MessagesCompanion m4 = MessagesCompanion::insert(4, 9, 2, "m4", kTime);
    m4.mirrorId = 77;
    awaitResult(node->messages().insert(m1));
    awaitResult(node->messages().insert(m2));  // many NULL mirror ids
    awaitResult(node->messages().insert(m3));
    // The packet id of m4 is new, so the refusal comes from the mirror id: 77 may be stored once,
    // while rows without a mirror id do not clash with each other.
    EXPECT_THROW(awaitResult(node->messages().insert(m4)), SqlError);
    // The rows are 100 from sender 1, 100 from sender 3, m1, m2 and m3. Neither refused insert
    // left anything behind.
    EXPECT_EQ(count(*node, "messages"), 5);
}

// The radio copy and the mirror copy of one message converge on one row.
TEST_F(TablesTest, MessageUpsertOnPacketKeyMergesCopies) {
    MessagesCompanion radio = MessagesCompanion::insert(55, 1, 4294967295, "hello", kTime);
    radio.heardOnRadio = true;
    radio.rxSnr = 6.5;
    // The conflict is looked for on packet id and sender and not on the row id, which neither copy
    // knows.
    const qint64 id = awaitResult(node->messages().upsert(radio, MessagesTable::packetKey()));

    MessagesCompanion mirror = MessagesCompanion::insert(55, 1, 4294967295, "hello", kTime.addSecs(3));
    mirror.heardOnMirror = true;
    mirror.mirrorId = 900;
    mirror.emoji = 0;
    // Lists the columns that a conflict may change. The rest keep the stored values, so the radio
    // copy's rxSnr of 6.5 survives, as does its time, although the mirror copy is three seconds
    // later.
    MessagesCompanion onConflict;
    onConflict.heardOnMirror = Value<bool>::sql(SqlExpr("1"));
    onConflict.mirrorId = Value<qint64>::sql(SqlExpr("excluded.\"mirror_id\""));
    // With two arguments MAX is SQLite's scalar function: it compares the stored and the new value
    // of this one row and is no aggregate over the table.
    onConflict.emoji = Value<qint64>::sql(SqlExpr("MAX(\"messages\".\"emoji\", excluded.\"emoji\")"));
    awaitResult(node->messages().upsert(mirror, MessagesTable::packetKey(), onConflict));

    EXPECT_EQ(count(*node, "messages"), 1);
    // The id was returned for the radio copy, so finding the merged message under it shows that
    // the row was updated and not replaced by a new one.
    const Message m = messageById(id);
    EXPECT_TRUE(m.heardOnRadio);
    EXPECT_TRUE(m.heardOnMirror);
    EXPECT_EQ(m.mirrorId, 900);
    EXPECT_EQ(m.rxSnr, 6.5);
    EXPECT_EQ(m.rxTime, kTime);  // not in the conflict update
}

TEST_F(TablesTest, MessageDeliveryStateAndClearingNullables) {
    MessagesCompanion out = MessagesCompanion::insert(1, 1, 2, "x", kTime);
    out.isOutgoing = true;
    out.ackState = AckState::failed;
    out.ackError = 5;
    out.ackProof = 2;
    const qint64 id = awaitResult(node->messages().insert(out));
    // Read as raw SQL, because the stored number is what counts: failed is at position 3 of the
    // enum and notSent, checked further down, at position 5. Reordering the enum would change the
    // meaning of rows already in a file.
    EXPECT_EQ(rows(*node, "SELECT \"ack_state\" FROM \"messages\"").first().value(u"ack_state").toLongLong(), 3);
    EXPECT_EQ(messageById(id).ackState, AckState::failed);

    // A resend gives the same row a new packet id and clears the outcome of the earlier attempt.
    // Without the two present NULLs the old error 5 and proof 2 would stay beside the new state.
    MessagesCompanion resend;
    resend.packetId = 2;
    resend.ackState = AckState::notSent;
    resend.ackError = std::nullopt;
    resend.ackProof = std::nullopt;
    const SqlExpr where("\"id\" = ?", {QVariant(qlonglong(id))});
    EXPECT_EQ(awaitResult(node->messages().update(resend, where)), 1);
    const Message m = messageById(id);
    EXPECT_EQ(m.ackState, AckState::notSent);
    EXPECT_FALSE(m.ackError.has_value());
    EXPECT_FALSE(m.ackProof.has_value());
    EXPECT_EQ(rows(*node, "SELECT \"ack_state\" FROM \"messages\"").first().value(u"ack_state").toLongLong(), 5);

    // Nothing present: no statement, nothing changed.
    EXPECT_EQ(awaitResult(node->messages().update(MessagesCompanion(), where)), 0);
}

TEST_F(TablesTest, MessageWithNullBodyIsRefusedBeforeAnySql) {
    MessagesCompanion row = MessagesCompanion::insert(1, 1, 2, "x", kTime);
    row.body = std::nullopt;
    // A closed handle fails every statement with SqlError: the refusal must come first.
    awaitResult(node->close());
    EXPECT_THROW(awaitResult(node->messages().insert(row)), InvalidDataError);
    MessagesCompanion update;
    update.body = std::nullopt;
    EXPECT_THROW(awaitResult(node->messages().update(update, {})), InvalidDataError);
    // A valid row fails with the other error type. This shows that the handle is really closed, so
    // the refusals above cannot have come from SQL.
    EXPECT_THROW(awaitResult(node->messages().insert(MessagesCompanion::insert(1, 1, 2, "x", kTime))), SqlError);
}

// ---- my_node, channels, config_blobs -------------------------------------------------------------

TEST_F(TablesTest, MyNodeRowKey) {
    awaitResult(node->myNode().insert(MyNodeCompanion::insert(123)));
    const MyNodeRecord first = *awaitResult(node->myNode().selectOne({}));
    EXPECT_EQ(first.id, 1);  // the key is the row id: no default 0 on insert
    EXPECT_EQ(first.rebootCount, 0);
    EXPECT_EQ(first.firmwareVersion, QString(""));
    EXPECT_FALSE(first.metadata.has_value());

    MyNodeCompanion zero = MyNodeCompanion::insert(123);
    // An explicit 0 is an ordinary key value and is stored as 0, unlike an absent id, for which
    // SQLite chose 1 above.
    zero.id = 0;
    zero.rebootCount = 4;
    awaitResult(node->myNode().insert(zero));
    EXPECT_THROW(awaitResult(node->myNode().insert(zero)), SqlError);
    zero.rebootCount = 5;
    // The same companion that insert has just refused is accepted as an upsert, and it updates the
    // row with id 0 in place.
    awaitResult(node->myNode().upsert(zero));
    EXPECT_EQ(awaitResult(node->myNode().selectOne(SqlExpr("\"id\" = 0")))->rebootCount, 5);
}

TEST_F(TablesTest, ChannelIndexColumnWorksEverywhere) {
    // INDEX is a keyword in SQL, so the column works only where its name is quoted. The test goes
    // through insert, upsert, condition and ordering to cover the generated statements, and quotes
    // the name in the SQL written here.
    awaitResult(node->channels().insert(ChannelsCompanion{.index = 1}));
    const MeshChannel c = *awaitResult(node->channels().selectOne(SqlExpr("\"index\" = ?", {1})));
    EXPECT_EQ(c.name, QString(""));
    EXPECT_EQ(c.role, 0);
    EXPECT_FALSE(c.psk.has_value());
    EXPECT_FALSE(c.settings.has_value());

    ChannelsCompanion full{
        .index = 0, .name = "Main", .role = 1, .psk = QByteArray(16, 'p'), .settings = QByteArray("s")};
    awaitResult(node->channels().upsert(full));
    full.name = QStringLiteral("Renamed");
    // The second upsert meets the stored row 0. The present NULL has to clear the 16 key bytes and
    // must not be skipped as if it were absent.
    full.psk = std::nullopt;
    awaitResult(node->channels().upsert(full));
    const QList<MeshChannel> all = awaitResult(node->channels().select({}, "\"index\""));
    ASSERT_EQ(all.size(), 2);
    // Index 0 was written after index 1, so finding it first shows that the ordering is applied.
    EXPECT_EQ(all[0].name, QStringLiteral("Renamed"));
    EXPECT_FALSE(all[0].psk.has_value());
    EXPECT_EQ(all[1].index, 1);
}

TEST_F(TablesTest, ConfigBlobUpsertKeepsOneRowPerKey) {
    awaitResult(node->configBlobs().upsert(ConfigBlobsCompanion::insert("config.lora", "one", kTime)));
    // The key is already there, so both the data and the time are replaced and the table keeps one
    // row.
    awaitResult(node->configBlobs().upsert(ConfigBlobsCompanion::insert("config.lora", "two", kTime.addSecs(60))));
    const auto blob = awaitResult(node->configBlobs().get("config.lora"));
    ASSERT_TRUE(blob.has_value());
    EXPECT_EQ(blob->data, QByteArray("two"));
    EXPECT_EQ(blob->updated, kTime.addSecs(60));
    EXPECT_EQ(count(*node, "config_blobs"), 1);
    EXPECT_FALSE(awaitResult(node->configBlobs().get("ringtone")).has_value());

    ConfigBlobsCompanion noTime;
    noTime.key = QStringLiteral("ringtone");
    noTime.data = QByteArray("x");
    // The update time is missing. It is a required column, so the companion is refused before SQL,
    // unlike the insert below, whose existing key is rejected by the database itself.
    EXPECT_THROW(awaitResult(node->configBlobs().upsert(noTime)), InvalidDataError);
    EXPECT_THROW(awaitResult(node->configBlobs().insert(ConfigBlobsCompanion::insert("config.lora", "3", kTime))),
                 SqlError);
    EXPECT_EQ(count(*node, "config_blobs"), 1);
}

// ---- positions, telemetry, traceroutes, neighbours -----------------------------------------------

TEST_F(TablesTest, PositionAndTelemetryRows) {
    // 5e8 / 1e7 is exactly 50.0 as a double, so the latitude can be compared for equality after
    // the round trip.
    const qint64 id = awaitResult(node->positions().insert(PositionsCompanion::insert(9, kTime, 5e8 / 1e7, 8.25)));
    const PositionRecord p = *awaitResult(node->positions().selectOne({}));
    EXPECT_EQ(p.id, id);
    EXPECT_EQ(p.latitude, 50.0);
    EXPECT_FALSE(p.altitude.has_value());

    // The explicit length is needed because the data holds zero bytes: without it the array would
    // end before the first one and keep 5 of the 7 bytes. The comparison after reading shows that
    // storage does not cut the data either.
    const QByteArray report("\x12\x05\x08\x64\x15\x00\x00", 7);
    awaitResult(node->telemetryLog().insert(TelemetryLogCompanion::insert(9, kTime, "deviceMetrics", report)));
    const TelemetryLogData t = *awaitResult(node->telemetryLog().selectOne({}));
    EXPECT_EQ(t.data, report);
    EXPECT_EQ(t.kind, QStringLiteral("deviceMetrics"));
}

TEST_F(TablesTest, TracerouteRequestAndAnswer) {
    TraceroutesCompanion request = TraceroutesCompanion::insert(4000, 9, kTime, QByteArray());
    // Has to be set by hand, since a row inserted without it counts as answered, as the
    // unrequested answer further down shows.
    request.answered = false;
    const qint64 id = awaitResult(node->traceroutes().insert(request));
    TracerouteRecord stored = *awaitResult(node->traceroutes().selectOne({}));
    EXPECT_FALSE(stored.answered);
    EXPECT_TRUE(stored.data.isEmpty());
    // Zero bytes are stored as an empty blob, not as NULL.
    EXPECT_EQ(rows(*node, "SELECT typeof(\"data\") AS t FROM \"traceroutes\"").first().value(u"t").toString(), "blob");

    TraceroutesCompanion answer;
    answer.data = QByteArray("\x0a\x01\x05", 3);
    answer.answered = true;
    // An answer belongs to a request only if both the request id and the target match. With target
    // 10 the same id finds no row, and update returns 0 without an error.
    const SqlExpr match("\"request_id\" = ? AND \"target_num\" = ?", {4000, 9});
    EXPECT_EQ(awaitResult(node->traceroutes().update(answer, match)), 1);
    const SqlExpr otherSender("\"request_id\" = ? AND \"target_num\" = ?", {4000, 10});
    EXPECT_EQ(awaitResult(node->traceroutes().update(answer, otherSender)), 0);
    // The same request id with another target may be stored as a row of its own, so the id alone
    // does not identify a traceroute.
    const qint64 unrequested =
        awaitResult(node->traceroutes().insert(TraceroutesCompanion::insert(4000, 10, kTime, answer.data.value())));
    EXPECT_TRUE(awaitResult(node->traceroutes().selectOne(SqlExpr("\"id\" = ?", {unrequested})))->answered);
    // Reads the first row by its id, because the table now holds two rows.
    stored = *awaitResult(node->traceroutes().selectOne(SqlExpr("\"id\" = ?", {id})));
    EXPECT_TRUE(stored.answered);
    EXPECT_EQ(stored.data, answer.data.value());
}

TEST_F(TablesTest, NeighbourReportReplacesTheNodesRows) {
    auto neighbour = [](qint64 from, qint64 to, double snr) {
        return NeighborsCompanion{.nodeNum = from, .neighborNum = to, .snr = snr, .time = kTime};
    };
    awaitResult(node->neighbors().replaceReport(1, {neighbour(1, 2, 1.0), neighbour(1, 3, 2.0)}));
    awaitResult(node->neighbors().replaceReport(4, {neighbour(4, 2, 5.0)}));
    // The second report of node 1 lists 3 and 6, so neighbour 2 has to disappear, 3 takes the new
    // snr of 7.5 and 6 is added.
    awaitResult(node->neighbors().replaceReport(1, {neighbour(1, 3, 7.5), neighbour(1, 6, 1.0)}));
    auto of = [&](qint64 n) {
        return awaitResult(node->neighbors().select(SqlExpr("\"node_num\" = ?", {n}), "\"neighbor_num\""));
    };
    QList<NeighborRecord> one = of(1);
    ASSERT_EQ(one.size(), 2);
    EXPECT_EQ(one[0].neighborNum, 3);
    EXPECT_EQ(one[0].snr, 7.5);
    EXPECT_EQ(one[1].neighborNum, 6);
    // Replacing is limited to the reporting node: the row of node 4 is untouched, although it
    // names a neighbour that node 1 had listed too.
    EXPECT_EQ(of(4).size(), 1);

    // A neighbour listed twice is stored once, and the report still replaces the old rows.
    awaitResult(node->neighbors().replaceReport(1, {neighbour(1, 8, 1.0), neighbour(1, 8, 2.0)}));
    one = of(1);
    ASSERT_EQ(one.size(), 1);
    // Of two entries for one neighbour the later wins, so 2.0 is stored and not 1.0.
    EXPECT_EQ(one[0].snr, 2.0);

    // An empty report is valid and means that the node has no neighbours now, so its rows are
    // deleted.
    awaitResult(node->neighbors().replaceReport(1, {}));
    EXPECT_TRUE(of(1).isEmpty());

    // A plain second insert of a stored pair is refused by the key.
    EXPECT_THROW(awaitResult(node->neighbors().insert(neighbour(4, 2, 1.0))), SqlError);
    // A report row without a column is refused before anything is deleted.
    EXPECT_THROW(awaitResult(node->neighbors().replaceReport(4, {NeighborsCompanion{.nodeNum = 4}})), InvalidDataError);
    // The row of node 4 has outlived both the refused insert and the refused report. A delete that
    // ran before the check would have left none.
    EXPECT_EQ(of(4).size(), 1);
}

TEST_F(TablesTest, WatchedRowFollowsWrites) {
    Collector<std::optional<Node>> watched;
    watched.query = node->nodes().watchOne(byNum(2), &watched.context,
                                           [&](const std::optional<Node>& n) { watched.results.append(n); });
    ASSERT_TRUE(watched.waitForCount(1));
    // A watch on a row that does not exist still delivers once, with no value. A caller can
    // therefore tell an absent row from one that has not been read yet.
    EXPECT_FALSE(watched.results[0].has_value());
    NodesCompanion row;
    row.num = 2;
    row.shortName = QStringLiteral("ZZ");
    awaitResult(node->nodes().upsert(row));
    ASSERT_TRUE(watched.waitForCount(2));
    EXPECT_EQ(watched.results[1]->shortName, QStringLiteral("ZZ"));
}

TEST_F(TablesTest, ReportAndHistoryReadsAreNewestFirstPerNode) {
    // Four rows per table, one second apart. Telemetry row 2 is of another kind and traceroute 3
    // has another target, so each filter has one row to leave out.
    for (int i = 0; i < 4; ++i) {
        awaitResult(node->telemetryLog().insert(
            TelemetryLogCompanion::insert(9, kTime.addSecs(i), i == 2 ? "powerMetrics" : "deviceMetrics", "x")));
        awaitResult(node->traceroutes().insert(TraceroutesCompanion::insert(i, i == 3 ? 8 : 9, kTime.addSecs(i), "")));
    }
    // Same kind but another node, so the reports of node 9 must not include it.
    awaitResult(node->telemetryLog().insert(TelemetryLogCompanion::insert(10, kTime, "deviceMetrics", "x")));

    Collector<QList<TelemetryLogData>> reports;
    // The limit is 2. Rows 3, 1 and 0 match node and kind, and the newest two are those at 3 and 1
    // seconds; a limit applied before the kind filter would have lost the one at 1.
    reports.query = node->telemetryLog().watchReports(
        9, "deviceMetrics", &reports.context, [&](const QList<TelemetryLogData>& r) { reports.results.append(r); }, 2);
    Collector<QList<TracerouteRecord>> history;
    history.query = node->traceroutes().watchHistory(
        9, &history.context, [&](const QList<TracerouteRecord>& r) { history.results.append(r); });
    ASSERT_TRUE(reports.waitForCount(1));
    ASSERT_TRUE(history.waitForCount(1));
    ASSERT_EQ(reports.results[0].size(), 2);
    EXPECT_EQ(reports.results[0][0].time, kTime.addSecs(3));
    EXPECT_EQ(reports.results[0][1].time, kTime.addSecs(1));
    QList<qint64> requests;
    for (const TracerouteRecord& r : history.results[0]) requests.append(r.requestId);
    // The request id equals the loop counter, so the list shows the order directly: newest first,
    // without request 3, which went to node 8.
    EXPECT_EQ(requests, QList<qint64>({2, 1, 0}));
}
