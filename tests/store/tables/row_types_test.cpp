#include "store/tables/ack_state.h"
#include "store/tables/app_setting_keys.h"
#include "store/tables/config_blob.h"
#include "store/tables/mesh_channel.h"
#include "store/tables/message.h"
#include "store/tables/node.h"
#include "store/tables/telemetry_log_data.h"

#include <QSet>
#include <QTimeZone>
#include "qt_print.h"

#include <gtest/gtest.h>

TEST(RowTypes, ByteArraysCompareAndHashByContent) {
    Node a;
    a.num = 1;
    a.publicKey = QByteArray(32, 'k');
    Node b = a;
    b.publicKey = QByteArray(32, 'k');  // another array, same bytes
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));

    Node noKey = a;
    noKey.publicKey.reset();
    Node emptyKey = a;
    emptyKey.publicKey = QByteArray();
    EXPECT_NE(noKey, emptyKey);

    TelemetryLogData t1;
    t1.data = QByteArray("\x01\x02\x03", 3);
    TelemetryLogData t2 = t1;
    t2.data[2] = '\x04';
    EXPECT_NE(t1, t2);

    MeshChannel c1;
    c1.psk = QByteArray();
    MeshChannel c2;
    EXPECT_NE(c1, c2);
}

TEST(RowTypes, TimesCompareAsInstants) {
    Message m1;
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
