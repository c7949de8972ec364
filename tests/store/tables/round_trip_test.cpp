// Every column of every table through every mapping between rows and statements: partial-row
// inserts, upserts and updates, whole-row upserts, reads by name and the column maps. Each round
// gives every column of a table a value no other column has (booleans: one of them set per
// round), so a value landing in the wrong column fails. The cases are made from the table
// shapes; nothing here is written per table.
#include "store/schema/schema.h"
#include "store/sql/date_time_text.h"
#include "store/tables/app_setting.h"
#include "store/tables/app_settings_companion.h"
#include "store/tables/channels_companion.h"
#include "store/tables/config_blob.h"
#include "store/tables/config_blobs_companion.h"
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
#include "store/tables/store_table.h"
#include "store/tables/telemetry_log_companion.h"
#include "store/tables/telemetry_log_data.h"
#include "store/tables/traceroute_record.h"
#include "store/tables/traceroutes_companion.h"

#include "store_fixture.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

template <class R, class C>
struct TableCase {
    using Row = R;
    using Companion = C;
    using Table = StoreTable<R, C>;
};

using AllTables =
    std::tuple<TableCase<Node, NodesCompanion>, TableCase<Message, MessagesCompanion>,
               TableCase<MeshChannel, ChannelsCompanion>, TableCase<PositionRecord, PositionsCompanion>,
               TableCase<TelemetryLogData, TelemetryLogCompanion>, TableCase<TracerouteRecord, TraceroutesCompanion>,
               TableCase<NeighborRecord, NeighborsCompanion>, TableCase<MyNodeRecord, MyNodeCompanion>,
               TableCase<ConfigBlob, ConfigBlobsCompanion>, TableCase<RecentConnection, RecentConnectionsCompanion>,
               TableCase<AppSetting, AppSettingsCompanion>>;

template <class Tuple>
struct ToTypes;
template <class... Cs>
struct ToTypes<std::tuple<Cs...>> {
    using Types = ::testing::Types<Cs...>;
};

const QDateTime kBase(QDate(2024, 5, 1), QTime(14, 3, 7, 250), Qt::OffsetFromUTC, 3 * 3600);

// The value of column `column` in round `round`: no other column of the table has it in that
// round, and the column has another one in every other round. Booleans are set in the round of
// their own column only.
template <class T>
T distinct(int column, int round);
template <>
qint64 distinct<qint64>(int column, int round) {
    return 100000LL * (round + 1) + column;
}
template <>
double distinct<double>(int column, int round) {
    return 1000.0 * (round + 1) + column + 0.25;
}
template <>
bool distinct<bool>(int column, int round) {
    return column == round;
}
template <>
QString distinct<QString>(int column, int round) {
    return QStringLiteral("столбец %1, круг %2").arg(column).arg(round);
}
template <>
QByteArray distinct<QByteArray>(int column, int round) {
    return QByteArray("\x00\x01", 2) + QByteArray::number(column) + '/' + QByteArray::number(round);
}
template <>
QDateTime distinct<QDateTime>(int column, int round) {
    return kBase.addSecs(3600LL * round + 60LL * column).addMSecs(column);
}
template <>
AckState distinct<AckState>(int column, int round) {
    return ackStateFromIndex(1 + (column + round) % 5);
}

// How a round fills a row: every column from `round`, the key columns from `keyRound` (so that
// an upsert meets the row of that round), and nullable columns NULL when `nulls` is set.
struct Fill {
    int round = 0;
    int keyRound = 0;
    bool nulls = false;
};

bool isKey(const TableShape& shape, int column) { return shape.primaryKey.contains(shape.columns.at(column).sqlName); }

template <class T>
void fillField(T& field, int column, const Fill& fill, bool key) {
    field = distinct<T>(column, key ? fill.keyRound : fill.round);
}
template <class T>
void fillField(std::optional<T>& field, int column, const Fill& fill, bool key) {
    if (fill.nulls)
        field.reset();
    else
        field = distinct<T>(column, key ? fill.keyRound : fill.round);
}

template <class R>
R rowOf(const Fill& fill) {
    R row;
    int i = 0;
    R::forEachField(row, [&](auto& field) {
        fillField(field, i, fill, isKey(R::tableShape(), i));
        ++i;
    });
    return row;
}

// The partial row writing the same as rowOf; with `withKeys` false the key slots stay absent
// (an update that must not move the row).
template <class R, class C>
C companionOf(const Fill& fill, bool withKeys = true) {
    C c;
    int i = 0;
    C::forEachSlot(c, [&](auto& slot) {
        using Slot = std::decay_t<decltype(slot)>;
        const int column = i++;
        if (column >= R::columnCount) return;  // SQLite's own row number
        const TableShape& shape = R::tableShape();
        const bool key = isKey(shape, column);
        if (key && !withKeys) return;
        if (fill.nulls && !shape.columns.at(column).notNull) {
            slot = Slot::null();
            return;
        }
        using T = std::decay_t<decltype(slot.value())>;
        slot = distinct<T>(column, key ? fill.keyRound : fill.round);
    });
    return c;
}

// The row's values as bound to SQL, in field order.
template <class R>
QVariantList fieldValues(const R& row) {
    QVariantList out;
    R::forEachField(row, [&](const auto& field) { out.append(sqlvalue::toSql(field)); });
    return out;
}

// The same by column name, the i-th field under the i-th name.
QVariantMap byName(const QStringList& names, const QVariantList& values) {
    QVariantMap out;
    for (qsizetype i = 0; i < names.size() && i < values.size(); ++i) out.insert(names.at(i), values.at(i));
    return out;
}

template <class Case>
class RoundTripTest : public StoreFixture {
protected:
    using Row = typename Case::Row;
    using Companion = typename Case::Companion;
    using Table = typename Case::Table;

    static QString table() { return Row::tableShape().name; }

    QList<Row> all() { return awaitResult(Table(*node).select()); }

    void clear() { awaitResult(Table(*node).remove({})); }

    // The table's columns as the file declares them, in order: the truth the mappings are held to.
    QStringList fileColumns() {
        QStringList names;
        for (const SqlRow& row :
             rows(*node, QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {table()}))
            names.append(row.value(u"name").toString());
        return names;
    }

    // The stored row as it is in the file: its i-th column holds the i-th field; and read back
    // through the row type it is the expected row.
    void expectStored(const Row& expected, const std::string& step) {
        const QList<SqlRow> raw = rows(*node, QStringLiteral("SELECT * FROM \"%1\"").arg(table()));
        ASSERT_EQ(raw.size(), 1) << step;
        const QStringList names = raw.first().columns();
        const QVariantList values = fieldValues(expected);
        ASSERT_EQ(names.size(), values.size()) << step;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QVariant stored = raw.first().value(names.at(i));
            EXPECT_TRUE(stored == values.at(i))
                << step << ": " << names.at(i).toStdString() << " holds " << stored.toString().toStdString()
                << ", expected " << values.at(i).toString().toStdString();
        }
        const QList<Row> read = all();
        ASSERT_EQ(read.size(), 1) << step;
        EXPECT_EQ(read.first(), expected) << step;
    }

    SqlExpr byKey(const Row& row) {
        QStringList parts;
        QVariantList params;
        const QVariantMap values = byName(fileColumns(), fieldValues(row));
        for (const QString& key : Row::tableShape().primaryKey) {
            parts.append(QStringLiteral("\"%1\" = ?").arg(key));
            params.append(values.value(key));
        }
        return SqlExpr(parts.join(QStringLiteral(" AND ")), params);
    }
};

TYPED_TEST_SUITE_P(RoundTripTest);

TYPED_TEST_P(RoundTripTest, EveryColumnKeepsItsOwnValue) {
    using Row = typename TestFixture::Row;
    using Companion = typename TestFixture::Companion;
    using Table = typename TestFixture::Table;
    Table table(*this->node);
    const int rounds = Row::columnCount;
    const QStringList columns = this->fileColumns();
    QStringList shapeColumns;
    for (const ColumnShape& c : Row::tableShape().columns) shapeColumns.append(c.sqlName);
    EXPECT_EQ(shapeColumns, columns);
    for (int round = 0; round < rounds; ++round) {
        const std::string at = this->table().toStdString() + " round " + std::to_string(round);
        const Fill fill{round, round, false};
        const Row expected = rowOf<Row>(fill);
        const Companion written = companionOf<Row, Companion>(fill);

        // The maps of the row and the partial row name each value by its own column.
        EXPECT_EQ(expected.toColumns(), byName(columns, fieldValues(expected))) << at;
        EXPECT_EQ(written.toColumns(), byName(columns, fieldValues(expected))) << at;

        // Partial-row insert.
        this->clear();
        awaitResult(table.insert(written));
        this->expectStored(expected, at + ", insert");

        // The same row upserted with the next round's values: the stored row takes them all.
        const Fill next{round + 1, round, false};
        awaitResult(table.upsert(companionOf<Row, Companion>(next)));
        this->expectStored(rowOf<Row>(next), at + ", upsert over it");

        // Update of every column but the key, to yet other values.
        const Fill later{round + 2, round, false};
        awaitResult(table.update(companionOf<Row, Companion>(later, false), this->byKey(expected)));
        this->expectStored(rowOf<Row>(later), at + ", update");

        // Whole-row upsert of the first values over it.
        awaitResult(table.upsertRow(expected));
        this->expectStored(expected, at + ", whole-row upsert");
    }

    // NULL in every column that takes it, through both write paths.
    const Fill nulls{rounds, rounds, true};
    const Row expected = rowOf<Row>(nulls);
    this->clear();
    awaitResult(table.insert(companionOf<Row, Companion>(nulls)));
    this->expectStored(expected, this->table().toStdString() + ", NULLs");
    this->clear();
    awaitResult(table.upsertRow(expected));
    this->expectStored(expected, this->table().toStdString() + ", NULLs of a whole row");
}

REGISTER_TYPED_TEST_SUITE_P(RoundTripTest, EveryColumnKeepsItsOwnValue);
INSTANTIATE_TYPED_TEST_SUITE_P(AllTables, RoundTripTest, ToTypes<AllTables>::Types);

// The cases above cover every table of the schema.
TEST(RoundTrip, CoversEveryTable) {
    QStringList names;
    std::apply([&](auto... cases) { (names.append(decltype(cases)::Row::tableShape().name), ...); }, AllTables{});
    EXPECT_EQ(names, Schema::allTables());
}

}  // namespace
