#include "core/proto/messages.h"
#include "queries_fixture.h"
#include "store/sql/sql_error.h"
#include "store/tables/channels_table.h"
#include "store/tables/config_blob.h"
#include "store/tables/config_blobs_table.h"
#include "store/tables/mesh_channel.h"

#include <gtest/gtest.h>

namespace {

durazodaze::Channel channel(int index, const char* name, const QByteArray& psk,
                            durazodaze::Channel_Role role = durazodaze::Channel_Role_SECONDARY) {
    durazodaze::Channel c;
    c.set_index(index);
    c.set_role(role);
    if (name) c.mutable_settings()->set_name(name);
    if (!psk.isNull()) c.mutable_settings()->set_psk(psk.toStdString());
    return c;
}

QByteArray encodedSettings(const durazodaze::Channel& c) {
    return QByteArray::fromStdString(c.settings().SerializeAsString());
}

class ChannelQueriesTest : public QueriesFixture {
protected:
    QList<MeshChannel> storedChannels() {
        return firstResult<QList<MeshChannel>>([&](QObject* c, std::function<void(const QList<MeshChannel>&)> f) {
            return node->watchChannels(c, std::move(f));
        });
    }
    // Raw column values, to tell NULL from zero bytes.
    SqlRow rawChannel(int index) {
        return rows(*node,
                    QStringLiteral("SELECT name, role, psk, settings, typeof(psk) AS psk_type, "
                                   "typeof(settings) AS settings_type FROM channels WHERE \"index\" = ?"),
                    {index})
            .value(0);
    }
};

}  // namespace

TEST_F(ChannelQueriesTest, UpsertChannelStoresTheSlotsColumns) {
    struct Case {
        const char* name;
        durazodaze::Channel channel;
        QVariant psk;  // invalid: NULL
        const char* pskType;
        QString storedName;
    };
    const QByteArray key16(16, '\x2a');
    durazodaze::Channel bare;
    bare.set_index(3);
    const Case cases[] = {
        {"key of 16 bytes", channel(0, "Main", key16, durazodaze::Channel_Role_PRIMARY), key16, "blob", "Main"},
        {"default key of one byte", channel(1, "Short", QByteArray("\x01", 1)), QByteArray("\x01", 1), "blob", "Short"},
        {"empty key", channel(2, "Open", QByteArray("")), QVariant(), "null", "Open"},
        {"no settings at all", bare, QVariant(), "null", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        awaitResult(node->upsertChannel(k.channel));
        const SqlRow raw = rawChannel(k.channel.index());
        EXPECT_EQ(raw.value(u"name").toString(), k.storedName);
        EXPECT_EQ(raw.value(u"role").toLongLong(), qint64(k.channel.role()));
        EXPECT_EQ(raw.value(u"psk_type").toString(), QString::fromLatin1(k.pskType));
        if (k.psk.isValid()) {
            EXPECT_EQ(raw.value(u"psk").toByteArray(), k.psk.toByteArray());
        }
        // The settings are kept whole, as zero bytes (not NULL) when there are none.
        EXPECT_EQ(raw.value(u"settings_type").toString(), QStringLiteral("blob"));
        EXPECT_EQ(raw.value(u"settings").toByteArray(), encodedSettings(k.channel));
    }
    // The stored settings decode to what was written.
    durazodaze::ChannelSettings decoded;
    ASSERT_TRUE(decoded.ParseFromString(rawChannel(0).value(u"settings").toByteArray().toStdString()));
    EXPECT_EQ(decoded.psk(), key16.toStdString());
}

TEST_F(ChannelQueriesTest, SecondUpsertOfAnIndexReplacesTheRow) {
    awaitResult(node->upsertChannel(channel(1, "Before", QByteArray(32, 'k'))));
    const durazodaze::Channel after = channel(1, "After", QByteArray(""), durazodaze::Channel_Role_DISABLED);
    awaitResult(node->upsertChannel(after));

    const QList<MeshChannel> stored = storedChannels();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].index, 1);
    EXPECT_EQ(stored[0].name, QStringLiteral("After"));
    EXPECT_EQ(stored[0].role, 0);
    EXPECT_EQ(stored[0].psk, std::nullopt);
    EXPECT_EQ(stored[0].settings, std::optional<QByteArray>(encodedSettings(after)));
}

TEST_F(ChannelQueriesTest, ChannelListIsOrderedByIndexAndFollowsWrites) {
    Collector<QList<MeshChannel>> list;
    list.query = node->watchChannels(&list.context, [&](const QList<MeshChannel>& c) { list.results.append(c); });
    ASSERT_TRUE(list.waitForCount(1));
    EXPECT_TRUE(list.results[0].isEmpty());

    for (int index : {2, 0, 1}) awaitResult(node->upsertChannel(channel(index, "c", QByteArray("\x01", 1))));
    ASSERT_TRUE(waitFor([&] { return !list.results.isEmpty() && list.results.last().size() == 3; }));
    QList<qint64> indexes;
    for (const MeshChannel& c : list.results.last()) indexes.append(c.index);
    EXPECT_EQ(indexes, QList<qint64>({0, 1, 2}));
}

// ---- Clearing the stored device configuration ----------------------------------------------------

TEST_F(ChannelQueriesTest, ClearDeviceConfigEmptiesBothTablesAndTellsTheirWatchers) {
    awaitResult(node->upsertChannel(channel(0, "Main", QByteArray("\x01", 1))));
    awaitResult(node->upsertChannel(channel(1, "Side", QByteArray(16, 's'))));
    awaitResult(node->configBlobs().upsert(ConfigBlobsCompanion::insert("config.lora", "lora", at(0))));
    awaitResult(node->configBlobs().upsert(ConfigBlobsCompanion::insert("ringtone", "tune", at(0))));
    node->privateKeys().keep(node->configBlobs().secretEntry(), QByteArray(32, 'p'));
    ASSERT_TRUE(waitFor([&] { return secrets->entries().contains("privateKey.node_5"); }));

    Collector<QList<MeshChannel>> channels;
    channels.query =
        node->watchChannels(&channels.context, [&](const QList<MeshChannel>& c) { channels.results.append(c); });
    Collector<std::optional<ConfigBlob>> lora;
    lora.query = node->configBlobs().watch("config.lora", &lora.context,
                                           [&](const std::optional<ConfigBlob>& b) { lora.results.append(b); });
    ASSERT_TRUE(channels.waitForCount(1));
    ASSERT_TRUE(lora.waitForCount(1));
    EXPECT_EQ(channels.results[0].size(), 2);
    EXPECT_TRUE(lora.results[0].has_value());

    awaitResult(node->clearDeviceConfig());
    EXPECT_EQ(count(*node, "channels"), 0);
    EXPECT_EQ(count(*node, "config_blobs"), 0);
    ASSERT_TRUE(channels.waitForCount(2));
    EXPECT_TRUE(channels.results[1].isEmpty());
    ASSERT_TRUE(lora.waitForCount(2));
    EXPECT_FALSE(lora.results[1].has_value());
    // The radio's private key kept beside the configuration goes with it.
    EXPECT_TRUE(waitFor([&] { return !secrets->entries().contains("privateKey.node_5"); }));
    // Settings are not device configuration.
    EXPECT_EQ(count(*app, "app_settings"), 0);
}

TEST_F(ChannelQueriesTest, FailedClearKeepsChannelsSectionsAndKey) {
    awaitResult(node->upsertChannel(channel(0, "Main", QByteArray("\x01", 1))));
    awaitResult(node->configBlobs().upsert(ConfigBlobsCompanion::insert("config.lora", "lora", at(0))));
    node->privateKeys().keep(node->configBlobs().secretEntry(), QByteArray(32, 'p'));
    ASSERT_TRUE(waitFor([&] { return secrets->entries().contains("privateKey.node_5"); }));
    exec(*node, QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON config_blobs "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));

    QFuture<void> clear = node->clearDeviceConfig();
    waitFor([&] { return clear.isFinished(); });
    EXPECT_THROW(clear.waitForFinished(), SqlError);
    spinEventLoop();
    EXPECT_EQ(count(*node, "channels"), 1);
    EXPECT_EQ(count(*node, "config_blobs"), 1);
    EXPECT_TRUE(secrets->entries().contains("privateKey.node_5"));
}
