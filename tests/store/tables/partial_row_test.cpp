/*
 * Checks partial rows without opening a database: how a slot tells absent, NULL and value apart,
 * which slots reach the column map, what the integrity check reports, and how rows print. Most
 * integrity cases go through problemsOf, which runs the check on the partial row and again on its
 * built slots, so the two paths are held to one answer. The last test compares each table's shape
 * with the schema column by column. That comparison matters to the rest, because the shapes say
 * which columns are NOT NULL and which an insert must give.
 */
#include "store/schema/schema.h"
#include "store/tables/app_setting.h"
#include "store/tables/app_settings_companion.h"
#include "store/tables/channels_companion.h"
#include "store/tables/config_blob.h"
#include "store/tables/config_blobs_companion.h"
#include "store/tables/invalid_data_error.h"
#include "store/tables/mesh_channel.h"
#include "store/tables/message.h"
#include "store/tables/messages_companion.h"
#include "store/tables/my_node_companion.h"
#include "store/tables/my_node_record.h"
#include "store/tables/neighbor_record.h"
#include "store/tables/neighbors_companion.h"
#include "store/tables/node.h"
#include "store/tables/nodes_companion.h"
#include "store/tables/position_record.h"
#include "store/tables/positions_companion.h"
#include "store/tables/recent_connection.h"
#include "store/tables/recent_connections_companion.h"
#include "store/tables/row_ops.h"
#include "store/tables/sql_statement.h"
#include "store/tables/telemetry_log_companion.h"
#include "store/tables/telemetry_log_data.h"
#include "store/tables/traceroute_record.h"
#include "store/tables/traceroutes_companion.h"

#include "qt_print.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

// A fixed time keeps the rows the same on each run; it carries milliseconds and an offset from
// UTC.
const QDateTime kRowTime = QDateTime::fromString(QStringLiteral("2024-05-01T14:03:07.250+03:00"), Qt::ISODateWithMs);

// The check the tables run on partial rows; the check over built slots (whole rows, slot lists)
// must find the same.
template <class C>
QStringList problemsOf(const C& row, bool insert) {
    // The insert flag decides whether absent required columns count as problems. With false, only
    // NULLs in NOT NULL columns are reported.
    const QStringList problems = rowops::integrityProblems(row, insert);
    // This expectation is not fatal, so a mismatch is logged under the type's name and the caller
    // still gets the partial row's own list to compare.
    EXPECT_EQ(sqlstatement::integrityProblems(C::slotShapes(), row.toSlots(), insert), problems)
        << C::typeName().toStdString();
    return problems;
}

}  // namespace

TEST(PartialRow, ValueKeepsAbsentNullAndValueApart) {
    Value<qint64> absent;
    Value<qint64> null = std::nullopt;
    Value<qint64> zero = 0;
    // An empty optional becomes NULL, not absent. Code that passes an optional on therefore writes
    // NULL to the column; it does not leave the column out.
    Value<qint64> fromOptional = std::optional<qint64>();
    EXPECT_TRUE(absent.isAbsent());
    EXPECT_TRUE(null.isNull());
    EXPECT_TRUE(zero.hasValue());
    EXPECT_TRUE(fromOptional.isNull());
    EXPECT_NE(absent, null);
    EXPECT_NE(null, zero);
    // Zero is a value like others and must not fold into NULL or absent.
    EXPECT_EQ(zero, Value<qint64>(0));
    EXPECT_EQ(Value<QString>("a").value(), QStringLiteral("a"));
}

TEST(PartialRow, ColumnMapHoldsPresentSlotsOnly) {
    MessagesCompanion update;
    update.ackProof = std::nullopt;
    update.ackState = AckState::notSent;
    const QVariantMap cols = update.toColumns();
    // QVariantMap sorts its keys, so the expected names are in alphabetical order, not in the
    // order of assignment or of the table.
    EXPECT_EQ(cols.keys(), QStringList({QStringLiteral("ack_proof"), QStringLiteral("ack_state")}));
    // An invalid variant stands for NULL, but value() also returns one for a missing key. Only
    // together with the key list above does this prove that the NULL slot was kept.
    EXPECT_FALSE(cols.value(QStringLiteral("ack_proof")).isValid());
    // The enum goes into the map as its stored number, which is 5 for notSent. Changing that
    // number would change the meaning of rows already written.
    EXPECT_EQ(cols.value(QStringLiteral("ack_state")).toLongLong(), 5);
}

TEST(PartialRow, InsertFormsMakeExactlyTheRequiredSlotsPresent) {
    // Both numbers test the 64-bit columns: a negative packet id must keep its sign, and
    // 4294967295 does not fit a signed 32-bit integer.
    const MessagesCompanion m = MessagesCompanion::insert(-7, 1, 4294967295, QStringLiteral("hi"), kRowTime);
    EXPECT_EQ(m.toColumns().keys(), QStringList({"body", "from_num", "packet_id", "rx_time", "to_num"}));
    EXPECT_EQ(m.toColumns().value("packet_id").toLongLong(), -7);
    EXPECT_TRUE(problemsOf(m, true).isEmpty());

    // For the remaining tables a count is enough to catch an optional slot that insert() fills by
    // mistake. Only my_node also has its column name checked here.
    EXPECT_EQ(MyNodeCompanion::insert(9).toColumns().keys(), QStringList({"my_node_num"}));
    EXPECT_EQ(ConfigBlobsCompanion::insert("config.lora", "x", kRowTime).toColumns().size(), 3);
    EXPECT_EQ(PositionsCompanion::insert(1, kRowTime, 50.0, 8.5).toColumns().size(), 4);
    EXPECT_EQ(TelemetryLogCompanion::insert(1, kRowTime, "deviceMetrics", "x").toColumns().size(), 4);
    EXPECT_EQ(TraceroutesCompanion::insert(1, 2, kRowTime, QByteArray()).toColumns().size(), 4);
    EXPECT_EQ(AppSettingsCompanion::insert("k", "v").toColumns().size(), 2);
    EXPECT_EQ(RecentConnectionsCompanion::insert("tcp", "10.0.0.1", kRowTime).toColumns().size(), 3);
}

// The integrity check: required columns on insert, NULL in NOT NULL columns on insert and
// update; expressions and nullable NULLs pass.
TEST(PartialRow, IntegrityCheckFindsEveryProblem) {
    struct Case {
        const char* name;
        // Full problem texts as the check returns them; the loop below cuts each down to its field
        // name.
        QStringList problems;
        QStringList expected;  // field names that must be reported
    };
    // Starts from a complete insert and spoils one slot, so body is the only thing left to report.
    MessagesCompanion nullBody = MessagesCompanion::insert(1, 2, 3, "b", kRowTime);
    nullBody.body = std::nullopt;
    // Checked as an update, where absent slots are fine. Body is set before channelKey, yet the
    // expected list has channelKey first: problems come in column order, not in order of
    // assignment.
    MessagesCompanion update;
    update.body = std::nullopt;
    update.channelKey = std::nullopt;
    update.replyId = std::nullopt;  // nullable: fine
    NodesCompanion nodeUpdate;
    nodeUpdate.userId = std::nullopt;
    nodeUpdate.latitude = std::nullopt;
    NodesCompanion withExpression;
    // An expression's result is unknown until SQLite runs the statement, so the check can't call
    // it NULL and lets it pass. In an upsert, "excluded" names the row that was to be inserted.
    withExpression.longName = Value<QString>::sql(SqlExpr("excluded.\"long_name\""));
    // Filled slot by slot because insert() demands a time, and the case needs that slot absent.
    ConfigBlobsCompanion noTime;
    noTime.key = QStringLiteral("config.lora");
    noTime.data = QByteArray("x");
    TraceroutesCompanion nullAnswered = TraceroutesCompanion::insert(1, 2, kRowTime, "");
    nullAnswered.answered = std::nullopt;

    // The problem lists are computed while this list is built, so a disagreement inside problemsOf
    // is logged before the loop starts. Expected names are field names such as packetId, not
    // column names such as packet_id. Empty node rows pass on insert because that table has no
    // required column.
    const QList<Case> cases = {
        {"empty message insert",
         problemsOf(MessagesCompanion(), true),
         {"packetId", "fromNum", "toNum", "body", "rxTime"}},
        {"null body on insert", problemsOf(nullBody, true), {"body"}},
        {"null body on update", problemsOf(update, false), {"channelKey", "body"}},
        {"node update", problemsOf(nodeUpdate, false), {"userId"}},
        {"node insert without num", problemsOf(NodesCompanion(), true), {}},
        {"expression", problemsOf(withExpression, false), {}},
        {"config blob without time", problemsOf(noTime, true), {"updated"}},
        {"my_node without number", problemsOf(MyNodeCompanion(), true), {"myNodeNum"}},
        {"channel with index only", problemsOf(ChannelsCompanion{.index = 0}, true), {}},
        {"neighbour without columns",
         problemsOf(NeighborsCompanion(), true),
         {"nodeNum", "neighborNum", "snr", "time"}},
        {"null answered", problemsOf(nullAnswered, false), {"answered"}},
        {"recent without time",
         problemsOf(RecentConnectionsCompanion{.kind = "ble", .address = "a"}, true),
         {"lastUsed"}},
        {"setting without value", problemsOf(AppSettingsCompanion{.key = "k"}, true), {"value"}},
    };
    for (const Case& c : cases) {
        QStringList fields;
        // A problem text begins with the field name and a colon, so section 0 of "body: ..." is
        // "body".
        for (const QString& p : c.problems) fields.append(p.section(QLatin1Char(':'), 0, 0));
        // Comparing whole lists also catches a wrong order, a duplicate or an extra problem.
        EXPECT_EQ(fields, c.expected) << c.name << ": " << c.problems.join("; ").toStdString();
    }
}

TEST(PartialRow, RefusalNamesTheTableAndEveryColumn) {
    MessagesCompanion row;
    // Body now breaks two rules on insert, being required and NOT NULL, but must be reported once.
    row.body = std::nullopt;
    try {
        sqlstatement::validateIntegrity("messages", MessagesCompanion::slotShapes(), row.toSlots(), true);
        // Reached only if nothing was thrown; without it a check that accepts the row would pass
        // the test.
        FAIL() << "no error";
    } catch (const InvalidDataError& e) {
        EXPECT_EQ(e.table(), QStringLiteral("messages"));
        // Four absent required columns (packetId, fromNum, toNum, rxTime) plus the NULL body make
        // 5.
        EXPECT_EQ(e.problems().size(), 5);
        EXPECT_TRUE(e.message().contains("body"));
        EXPECT_TRUE(e.message().contains("rxTime"));
    }
}

TEST(PartialRow, TextFormsShowSlotsAndFields) {
    AppSettingsCompanion setting = AppSettingsCompanion::insert("k", "v");
    // The partial row prints absent slots too, including rowid, which the whole row below does not
    // have.
    EXPECT_EQ(setting.toString(),
              QStringLiteral("AppSettingsCompanion(key: Value(k), value: Value(v), rowid: Value.absent())"));
    const AppSetting row{"k", "v"};
    EXPECT_EQ(row.toString(), QStringLiteral("AppSetting(key: k, value: v)"));
    RecentConnection recent;
    recent.kind = "tcp";
    EXPECT_TRUE(recent.toString().contains(QStringLiteral("nodeNum: null")));
    MeshChannel channel;
    // Bytes print as a list of decimal numbers, so binary content stays readable in a message.
    channel.psk = QByteArray("\x01\x02", 2);
    EXPECT_TRUE(channel.toString().contains(QStringLiteral("psk: [1, 2]")));
}

// The write path's view of each table must be the schema's: same columns in the same order
// and NOT NULL exactly where the schema says so. The columns an insert must give are those
// without a default that SQLite does not number by itself.
TEST(PartialRow, TableDescriptionsMatchTheSchema) {
    // Order matters here: the names gathered from this list are compared with Schema::allTables()
    // at the end.
    const QList<const TableShape*> shapes = {&Node::tableShape(),
                                             &Message::tableShape(),
                                             &MeshChannel::tableShape(),
                                             &PositionRecord::tableShape(),
                                             &TelemetryLogData::tableShape(),
                                             &TracerouteRecord::tableShape(),
                                             &NeighborRecord::tableShape(),
                                             &MyNodeRecord::tableShape(),
                                             &ConfigBlob::tableShape(),
                                             &RecentConnection::tableShape(),
                                             &AppSetting::tableShape()};
    // Written out by hand, in column order, so that a changed default or NOT NULL in a table has
    // to be confirmed here.
    const QMap<QString, QStringList> required = {
        {"nodes", {}},
        {"messages", {"packet_id", "from_num", "to_num", "body", "rx_time"}},
        {"channels", {}},
        {"positions", {"node_num", "time", "latitude", "longitude"}},
        {"telemetry_log", {"node_num", "time", "kind", "data"}},
        {"traceroutes", {"request_id", "target_num", "time", "data"}},
        {"neighbors", {"node_num", "neighbor_num", "snr", "time"}},
        {"my_node", {"my_node_num"}},
        {"config_blobs", {"key", "data", "updated"}},
        {"recent_connections", {"kind", "address", "last_used"}},
        {"app_settings", {"key", "value"}},
    };
    QStringList names;
    for (const TableShape* shape : shapes) {
        names.append(shape->name);
        const Schema::Table& table = Schema::table(shape->name);
        // Fatal on purpose: the loop below uses one index for both lists and would run past the
        // shorter one.
        ASSERT_EQ(shape->columns.size(), table.columns.size()) << shape->name.toStdString();
        QStringList requiredHere;
        for (qsizetype i = 0; i < shape->columns.size(); ++i) {
            const ColumnShape& mine = shape->columns.at(i);
            const Schema::Column& theirs = table.columns.at(i);
            EXPECT_EQ(mine.sqlName, theirs.name) << shape->name.toStdString();
            EXPECT_EQ(mine.fieldName, theirs.fieldName) << shape->name.toStdString();
            EXPECT_EQ(mine.notNull, !theirs.nullable) << mine.sqlName.toStdString();
            if (mine.requiredOnInsert) requiredHere.append(mine.sqlName);
        }
        // A table missing from the map yields an empty list, so it passes only if it has no
        // required columns.
        EXPECT_EQ(requiredHere, required.value(shape->name)) << shape->name.toStdString();
    }
    // Catches a table that was added to the schema but not to the list above.
    EXPECT_EQ(names, Schema::allTables());
    EXPECT_EQ(Message::tableShape().primaryKey, QStringList{"id"});
    // Two separate keys: packet_id together with from_num, and mirror_id alone. Merging them into
    // one list would describe a different constraint.
    EXPECT_EQ(Message::tableShape().uniqueKeys, (QList<QStringList>{{"packet_id", "from_num"}, {"mirror_id"}}));
    EXPECT_EQ(NeighborRecord::tableShape().primaryKey, (QStringList{"node_num", "neighbor_num"}));
}
