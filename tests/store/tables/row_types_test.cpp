/*
 * Checks the plain row structs without opening a database: equality and hashing, the map of
 * columns a row turns into, the enum and key helpers, and the way back from result rows to
 * structs. The last test closes the circle: it lays out a node's column map as SqlRow objects in
 * several column orders and reads them back through rowops::readRows. The tests share no state, so
 * their order does not matter.
 */
#include "store/tables/ack_state.h"
#include "store/tables/app_setting_keys.h"
#include "store/tables/config_blob.h"
#include "store/tables/mesh_channel.h"
#include "store/tables/message.h"
#include "store/tables/node.h"
#include "store/tables/row_ops.h"
#include "store/tables/telemetry_log_data.h"

#include <QSet>
#include <QTimeZone>
#include "qt_print.h"
#include "store/sql/sql_error.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(RowTypes, ByteArraysCompareAndHashByContent) {
    Node a;
    a.num = 1;
    a.publicKey = QByteArray(32, 'k');
    Node b = a;
    b.publicKey = QByteArray(32, 'k');  // another array, same bytes
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));

    // An optional without a value means no key at all, while an empty array is a value of zero
    // bytes. Equality has to keep the two apart, because one is NULL in the database and the other
    // an empty blob.
    Node noKey = a;
    noKey.publicKey.reset();
    Node emptyKey = a;
    emptyKey.publicKey = QByteArray();
    EXPECT_NE(noKey, emptyKey);

    TelemetryLogData t1;
    t1.data = QByteArray("\x01\x02\x03", 3);
    TelemetryLogData t2 = t1;
    // The copy shares its bytes with t1 until this write; the non-const operator[] detaches it, so
    // t1 still ends in 0x03 and the rows differ in one byte.
    t2.data[2] = '\x04';
    EXPECT_NE(t1, t2);

    MeshChannel c1;
    c1.psk = QByteArray();
    MeshChannel c2;
    EXPECT_NE(c1, c2);
}

TEST(RowTypes, TimesCompareAsInstants) {
    Message m1;
    // 14:00 at three hours ahead of UTC is 11:00 UTC, the time given to m2 below.
    m1.rxTime = QDateTime(QDate(2024, 5, 1), QTime(14, 0), Qt::OffsetFromUTC, 3 * 3600);
    Message m2 = m1;
    m2.rxTime = QDateTime(QDate(2024, 5, 1), QTime(11, 0), Qt::UTC);
    EXPECT_EQ(m1, m2);
    EXPECT_EQ(qHash(m1), qHash(m2));
    QSet<Message> set{m1, m2};
    EXPECT_EQ(set.size(), 1);
    m2.ackState = AckState::acked;
    EXPECT_NE(m1, m2);
}

TEST(RowTypes, RowColumnMapLeavesMissingOptionalsOut) {
    ConfigBlob blob{"config.lora", "x", QDateTime::currentDateTime()};
    EXPECT_EQ(blob.toColumns().size(), 3);
    Node node;
    // The largest unsigned 32-bit number does not fit a signed 32-bit integer, so the map has to
    // carry it as a 64-bit value.
    node.num = 4294967295;
    node.latitude = 1.5;
    const QVariantMap cols = node.toColumns();
    EXPECT_TRUE(cols.contains("latitude"));
    EXPECT_FALSE(cols.contains("longitude"));
    EXPECT_EQ(cols.value("num").toLongLong(), 4294967295LL);
    EXPECT_EQ(cols.value("is_favorite").toLongLong(), 0);  // booleans as 0/1
    EXPECT_EQ(cols.size(), 15);                            // num, 3 texts, 2 integers, 8 booleans, latitude
}

TEST(RowTypes, AckStateIsStoredByPosition) {
    const QList<std::pair<AckState, const char*>> states = {
        {AckState::none, "none"},     {AckState::pending, "pending"}, {AckState::acked, "acked"},
        {AckState::failed, "failed"}, {AckState::timeout, "timeout"}, {AckState::notSent, "notSent"}};
    for (qsizetype i = 0; i < states.size(); ++i) {
        EXPECT_EQ(ackStateIndex(states[i].first), i);
        EXPECT_EQ(ackStateFromIndex(i), states[i].first);
        EXPECT_EQ(ackStateName(states[i].first), QLatin1String(states[i].second));
    }
    // The six states take positions 0 to 5, so 6 and -1 are the nearest positions outside and fall
    // back to none.
    EXPECT_EQ(ackStateFromIndex(6), AckState::none);
    EXPECT_EQ(ackStateFromIndex(-1), AckState::none);
}

TEST(RowTypes, PerItemSettingKeys) {
    EXPECT_EQ(AppSettingKeys::directRead(1), QStringLiteral("dm.read.1"));
    EXPECT_EQ(AppSettingKeys::directRead(4294967295), QStringLiteral("dm.read.4294967295"));
    EXPECT_EQ(AppSettingKeys::channelRead("longfast"), QStringLiteral("chat.read.longfast"));
    EXPECT_EQ(AppSettingKeys::nodeMuted(42), QStringLiteral("node.mute.42"));
    EXPECT_EQ(AppSettingKeys::nodeNote(42), QStringLiteral("node.note.42"));
}

// Rows of a result are read by position once their columns were looked up: in whatever order the
// file has them (an upgraded file has its added columns last), also when a second result of
// another order follows; a missing column is an error, not a NULL.
TEST(RowTypes, ResultRowsAreReadWhateverTheOrderOfTheirColumns) {
    Node node;
    node.num = 7;
    node.longName = QStringLiteral("Семь");
    node.latitude = 55.75;
    node.lastHeard = QDateTime(QDate(2024, 5, 1), QTime(11, 3, 7, 250), Qt::UTC);
    node.isFavorite = true;
    const QVariantMap present = node.toColumns();
    QStringList names;
    // The names come from the table shape and not from the map, so unset columns such as longitude
    // are in the rows too; present.value() gives an invalid QVariant for them, which must read
    // back as no value.
    for (const ColumnShape& column : Node::tableShape().columns) names.append(column.sqlName);
    const auto rowIn = [&](const QStringList& order) {
        QVariantList values;
        for (const QString& name : order) values.append(present.value(name));
        return SqlRow(order, values);
    };
    QStringList reversed = names;
    std::reverse(reversed.begin(), reversed.end());
    // The reversed row sits between two rows in table order, so positions looked up for one row
    // are wrong for the next and have to be found again at both changes.
    const QList<Node> read = rowops::readRows<Node>({rowIn(names), rowIn(reversed), rowIn(names)});
    ASSERT_EQ(read.size(), 3);
    for (const Node& row : read) {
        EXPECT_EQ(row, node);
        EXPECT_EQ(row.longName, QStringLiteral("Семь"));
        EXPECT_EQ(row.latitude, 55.75);
        EXPECT_FALSE(row.longitude.has_value());
        EXPECT_EQ(row.lastHeard, QDateTime(QDate(2024, 5, 1), QTime(11, 3, 7, 250), Qt::UTC));
    }
    QStringList lacking = names;
    lacking.removeOne(QStringLiteral("short_name"));
    // The first row is complete, so the error has to come from the second one, after a successful
    // lookup.
    EXPECT_THROW(rowops::readRows<Node>({rowIn(names), rowIn(lacking)}), SqlError);
}
