// The chat providers over real node databases: chat ids, the chat list, unread counts and their
// total, feeds, jumps and search — and that lists change row by row, never by a reset.
#include "chat/chat_providers.h"
#include "chat/chat_channel.h"
#include "chat/chat_channels_model.h"
#include "chat/chat_feed_model.h"
#include "chat/chat_target.h"
#include "chat/conversation.h"
#include "chat/conversations_model.h"
#include "chat/read_marker.h"
#include "chat/unread_counts.h"
#include "core/proto/wire.h"
#include "store/live_fixture.h"
#include "store/live_preset.h"
#include "store/tables/app_setting_keys.h"

#include <gtest/gtest.h>

namespace {

MeshChannel slot(qint64 index, const QString& name, qint64 role) {
    MeshChannel row;
    row.index = index;
    row.name = name;
    row.role = role;
    return row;
}

durazodaze::Channel radioChannel(int index, const QString& name, durazodaze::Channel_Role role) {
    durazodaze::Channel channel;
    channel.set_index(index);
    channel.mutable_settings()->set_name(name.toStdString());
    channel.set_role(role);
    return channel;
}

class ChatProvidersTest : public LiveFixture {
protected:
    void SetUp() override {
        LiveFixture::SetUp();
        settings = std::make_unique<LiveSettings>(*sources);
        appSettings = typedSettings(*settings);
        preset = std::make_unique<LivePreset>(*sources);
    }
    void TearDown() override {
        chat.reset();
        preset.reset();
        appSettings.reset();
        settings.reset();
        LiveFixture::TearDown();
    }

    ChatProviders& make() {
        chat = std::make_unique<ChatProviders>(*sources, *appSettings, *preset);
        return *chat;
    }

    qint64 addTo(AppDatabase& db, const Msg& m) { return awaitResult(db.messages().insert(rowOf(m, ++packet))); }

    QStringList keys(const ChatChannelsModel& model) {
        QStringList out;
        for (int i = 0; i < model.rowCount(); ++i)
            out.append(model.index(i).data(ChatChannelsModel::KeyRole).toString());
        return out;
    }

    std::unique_ptr<LiveSettings> settings;
    std::unique_ptr<AppSettings> appSettings;
    std::unique_ptr<LivePreset> preset;
    std::unique_ptr<ChatProviders> chat;
    qint64 packet = 1000;
};

}  // namespace

TEST(ChatTarget, OnlyDecimalNodeNumbersInRangeNameADirectChat) {
    struct Case {
        const char* id;
        std::optional<quint32> peer;
    };
    const Case cases[] = {
        {"dm:5", 5u},
        {"dm:0", 0u},
        {"dm:4294967295", 4294967295u},
        {"dm:0004294967295", std::nullopt},  // more than ten digits
        {"dm:4294967296", std::nullopt},     // would wrap to node 0
        {"dm:18446744073709551621", std::nullopt},
        {"dm:", std::nullopt},
        {"dm:abc", std::nullopt},
        {"dm:-1", std::nullopt},
        {"dm:+5", std::nullopt},
        {"dm: 5", std::nullopt},
        {"dm:5 ", std::nullopt},
        {"dm:0x10", std::nullopt},
        {"DM:5", std::nullopt},
        {"longfast", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const QString id = QString::fromUtf8(c.id);
        const ChatTarget target = ChatTarget::parse(id);
        EXPECT_EQ(target.peer, c.peer) << c.id;
        if (!c.peer) {
            EXPECT_EQ(target.key, id) << c.id;
        }
        EXPECT_EQ(target.id(), c.peer ? QStringLiteral("dm:") + QString::number(*c.peer) : id) << c.id;
    }
}

// A chat's read marker is stored under its own key: a direct chat's by its peer, any other chat id
// (also one that names no peer) by its channel key; it reads back as the instant written.
TEST_F(ChatProvidersTest, ReadMarkersAreStoredUnderTheChatsKeys) {
    ASSERT_TRUE(waitFor([&] { return appSettings->ready(); }));
    struct Case {
        const char* chatId;
        const char* key;
    };
    const Case cases[] = {{"dm:42", "dm.read.42"}, {"longfast", "chat.read.longfast"}, {"dm:x", "chat.read.dm:x"}};
    for (const Case& c : cases) {
        const QString chatId = QString::fromUtf8(c.chatId);
        awaitResult(saveReadMark(*appSettings, chatId, at(15)));
        EXPECT_EQ(awaitResult(app->getSetting(QString::fromUtf8(c.key))), readMarkText(at(15))) << c.chatId;
        EXPECT_TRUE(waitFor([&] { return storedReadMark(*appSettings, chatId) == at(15); })) << c.chatId;
    }
}

TEST(ChatChannels, RadioChannelsFirstThenMessageKeysAlphabetically) {
    struct Case {
        const char* name;
        QList<MeshChannel> rows;
        QString preset;
        QStringList messageKeys;
        QSet<QString> hidden;
        QList<ChatChannel> expected;
    };
    const QString lf = QStringLiteral("LongFast");
    const Case cases[] = {
        {"unnamed primary takes the preset name",
         {slot(0, {}, 1)},
         lf,
         {},
         {},
         {{QStringLiteral("longfast"), lf, 0, true}}},
        {"unnamed secondary and disabled slots are left out",
         {slot(0, QStringLiteral("Main"), 1), slot(1, {}, 2), slot(2, QStringLiteral("Off"), 0)},
         lf,
         {},
         {},
         {{QStringLiteral("main"), QStringLiteral("Main"), 0, true}}},
        {"a hidden key that is a radio channel stays listed",
         {slot(0, {}, 1), slot(1, QStringLiteral("Ops"), 2)},
         QStringLiteral("MediumSlow"),
         {},
         {QStringLiteral("ops")},
         {{QStringLiteral("mediumslow"), QStringLiteral("MediumSlow"), 0, true},
          {QStringLiteral("ops"), QStringLiteral("Ops"), 1, false}}},
        {"message keys: sorted, hidden ones and radio keys left out",
         {slot(0, QStringLiteral("Ops"), 1)},
         lf,
         {QStringLiteral("zeta"), QStringLiteral("ops"), QStringLiteral("alpha"), QStringLiteral("secret")},
         {QStringLiteral("secret")},
         {{QStringLiteral("ops"), QStringLiteral("Ops"), 0, true},
          {QStringLiteral("alpha"), QStringLiteral("alpha"), std::nullopt, false},
          {QStringLiteral("zeta"), QStringLiteral("zeta"), std::nullopt, false}}},
        {"two radio names differing in case share one key",
         {slot(0, QStringLiteral("Test"), 1), slot(1, QStringLiteral("TEST"), 2)},
         lf,
         {QStringLiteral("test")},
         {},
         {{QStringLiteral("test"), QStringLiteral("Test"), 0, true},
          {QStringLiteral("test"), QStringLiteral("TEST"), 1, false}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(buildChatChannels(c.rows, c.preset, c.messageKeys, c.hidden), c.expected) << c.name;
}

TEST(Conversations, OnePerPeerWithTheNewestMessageInEitherDirection) {
    auto msg = [](qint64 id, qint64 from, qint64 to, bool outgoing) {
        Message m;
        m.id = id;
        m.fromNum = from;
        m.toNum = to;
        m.isOutgoing = outgoing;
        return m;
    };
    const QList<Message> newestFirst = {msg(5, 5, 9, true), msg(4, 7, 5, false), msg(3, 9, 5, false),
                                        msg(2, 5, 7, true)};
    const QList<Conversation> conversations = buildConversations(newestFirst);
    ASSERT_EQ(conversations.size(), 2);
    EXPECT_EQ(conversations[0].peer, 9);
    EXPECT_EQ(conversations[0].last.id, 5);
    EXPECT_EQ(conversations[1].peer, 7);
    EXPECT_EQ(conversations[1].last.id, 4);
}

TEST_F(ChatProvidersTest, TheChatListFollowsChannelsPresetAndMessagesRowByRow) {
    ChatProviders& p = make();
    ChatChannelsModel* channels = p.channels();
    QAbstractItemModelTester tester(channels, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Signals seen(channels);
    ASSERT_TRUE(waitFor([&] { return channels->ready(); }));
    EXPECT_EQ(channels->rowCount(), 0);

    awaitResult(node->upsertChannel(radioChannel(0, {}, durazodaze::Channel_Role_PRIMARY)));
    ASSERT_TRUE(waitFor([&] { return channels->rowCount() == 1; }));
    EXPECT_EQ(keys(*channels), QStringList{QStringLiteral("longfast")});
    EXPECT_EQ(channels->index(0).data(ChatChannelsModel::NameRole).toString(), QStringLiteral("LongFast"));

    // The stored preset renames the unnamed primary channel.
    storeLora(*node, durazodaze::Config_LoRaConfig_ModemPreset_MEDIUM_SLOW);
    ASSERT_TRUE(waitFor([&] { return keys(*channels) == QStringList{QStringLiteral("mediumslow")}; }));

    add({.key = QStringLiteral("zz")});
    add({.key = QStringLiteral("aa")});
    ASSERT_TRUE(waitFor([&] { return channels->rowCount() == 3; }));
    EXPECT_EQ(keys(*channels), (QStringList{QStringLiteral("mediumslow"), QStringLiteral("aa"), QStringLiteral("zz")}));

    setSetting(SettingKeys::chatHiddenChannels, QStringLiteral("[\"aa\"]"));
    ASSERT_TRUE(waitFor([&] { return channels->rowCount() == 2; }));
    EXPECT_EQ(seen.resets.count(), 0);
    EXPECT_GE(seen.inserts.count(), 2);
}

TEST_F(ChatProvidersTest, UnreadCountsFollowTheReadMarkerAndTheTotalCountsEachChatOnce) {
    awaitResult(node->upsertChannel(radioChannel(0, QStringLiteral("Test"), durazodaze::Channel_Role_PRIMARY)));
    awaitResult(node->upsertChannel(radioChannel(1, QStringLiteral("TEST"), durazodaze::Channel_Role_SECONDARY)));
    add({.key = QStringLiteral("test"), .time = at(10)});
    add({.key = QStringLiteral("test"), .time = at(20)});
    add({.key = QStringLiteral("test"), .time = at(30), .outgoing = true});
    add({.from = 9, .to = me, .time = at(40)});
    add({.from = 9, .to = me, .time = at(50)});
    add({.from = me, .to = 9, .time = at(60), .outgoing = true});

    ChatProviders& p = make();
    QAbstractItemModelTester tester(p.conversations(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // No marker: every incoming message is unread; the two channels named "Test" and "TEST" are one
    // chat and count once.
    ASSERT_TRUE(waitFor([&] { return p.totalUnread() == 4; })) << p.totalUnread();
    ASSERT_EQ(p.channels()->rowCount(), 2);
    EXPECT_EQ(p.unreadCount(QStringLiteral("test")), 2);
    EXPECT_EQ(p.unreadCount(QStringLiteral("dm:9")), 2);
    ASSERT_EQ(p.conversations()->rowCount(), 1);
    EXPECT_EQ(p.conversations()->index(0).data(ConversationsModel::LastBodyRole).toString(), QStringLiteral("text"));
    EXPECT_TRUE(p.conversations()->index(0).data(ConversationsModel::LastOutgoingRole).toBool());

    // A marker counts only what came after it.
    setSetting(AppSettingKeys::channelRead(QStringLiteral("test")), readMarkText(at(15)));
    setSetting(AppSettingKeys::directRead(9), readMarkText(at(50)));
    ASSERT_TRUE(waitFor([&] { return p.totalUnread() == 1; })) << p.totalUnread();
    EXPECT_EQ(p.channels()->index(0).data(ChatChannelsModel::UnreadRole).toLongLong(), 1);
    EXPECT_EQ(p.channels()->index(1).data(ChatChannelsModel::UnreadRole).toLongLong(), 1);

    // A marker that does not parse counts as none.
    setSetting(AppSettingKeys::directRead(9), QStringLiteral("yesterday"));
    ASSERT_TRUE(waitFor([&] { return p.totalUnread() == 3; })) << p.totalUnread();
}

// Switching the mirror on and off reaches every channel view: the counts, the channel rows' badges,
// the chat list and the feed count the messages known only from the mirror while it is on; a direct
// chat never counts them.
TEST_F(ChatProvidersTest, TheMirrorSwitchReachesChannelCountsListAndFeed) {
    awaitResult(node->upsertChannel(radioChannel(0, QStringLiteral("Ops"), durazodaze::Channel_Role_PRIMARY)));
    add({.key = QStringLiteral("ops"), .time = at(10)});
    add({.key = QStringLiteral("ops"), .time = at(20), .heardOnRadio = false, .mirrorId = 1});
    add({.key = QStringLiteral("far"), .time = at(30), .heardOnRadio = false, .mirrorId = 2});
    add({.from = 9, .to = me, .time = at(40)});

    ChatProviders& p = make();
    ChatChannelsModel* channels = p.channels();
    ChatFeedModel* feed = p.feed(QStringLiteral("ops"));
    const auto badge = [&](const QString& key) -> qint64 {
        const int row = int(keys(*channels).indexOf(key));
        return row < 0 ? -1 : channels->index(row).data(ChatChannelsModel::UnreadRole).toLongLong();
    };
    // The badge a screen shows is the value announced last by a change of the row's count.
    qint64 announced = -1;
    QObject screen;
    QObject::connect(channels, &QAbstractItemModel::dataChanged, &screen,
                     [&](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                         if (!roles.isEmpty() && !roles.contains(ChatChannelsModel::UnreadRole)) return;
                         for (int row = from.row(); row <= to.row(); ++row) {
                             if (channels->index(row).data(ChatChannelsModel::KeyRole).toString() == "ops")
                                 announced = channels->index(row).data(ChatChannelsModel::UnreadRole).toLongLong();
                         }
                     });
    struct Step {
        bool mirror;
        qint64 ops;
        QStringList listed;
        int feedRows;
        qint64 total;
    };
    const Step steps[] = {
        {false, 1, {QStringLiteral("ops")}, 1, 2},
        {true, 2, {QStringLiteral("ops"), QStringLiteral("far")}, 2, 4},
        {false, 1, {QStringLiteral("ops")}, 1, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.mirror ? "mirror on" : "mirror off");
        sources->setMirrorActive(s.mirror);
        ASSERT_TRUE(waitFor([&] {
            return p.unreadCount(QStringLiteral("ops")) == s.ops && keys(*channels) == s.listed &&
                   feed->rowCount() == s.feedRows && p.totalUnread() == s.total;
        })) << "ops "
            << p.unreadCount(QStringLiteral("ops")) << ", listed " << keys(*channels).join(',').toStdString()
            << ", feed " << feed->rowCount() << ", total " << p.totalUnread();
        EXPECT_EQ(badge(QStringLiteral("ops")), s.ops);
        EXPECT_EQ(announced, s.ops) << "the row's count changed without its signal";
        EXPECT_EQ(p.unreadCount(QStringLiteral("dm:9")), 1);
    }
}

TEST_F(ChatProvidersTest, FeedsChangeRowByRowAndFollowTheActiveDatabase) {
    for (int i = 0; i < 150; ++i)
        add({.key = QStringLiteral("ops"), .time = at(i), .body = QStringLiteral("m%1").arg(i)});
    ChatProviders& p = make();
    ChatFeedModel* feed = p.feed(QStringLiteral("ops"));
    EXPECT_EQ(feed, p.feed(QStringLiteral("ops")));
    QAbstractItemModelTester tester(feed, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Signals seen(feed);
    ASSERT_TRUE(waitFor([&] { return feed->rowCount() == 100; }));
    EXPECT_EQ(feed->index(0).data(ChatFeedModel::BodyRole).toString(), QStringLiteral("m149"));

    // A new message is one inserted row at the top.
    const qint64 id = add({.key = QStringLiteral("ops"), .time = at(500), .body = QStringLiteral("new")});
    ASSERT_TRUE(
        waitFor([&] { return feed->index(0).data(ChatFeedModel::BodyRole).toString() == QStringLiteral("new"); }));
    EXPECT_EQ(feed->rowCount(), 100);
    // A changed delivery mark is one changed row.
    const int changesBefore = seen.changes.count();
    exec(*node, QStringLiteral("UPDATE messages SET ack_state = 2 WHERE id = ?"), {id});
    node->database().run([](SqlConnection& c) { c.notifyTablesChanged({QStringLiteral("messages")}); });
    ASSERT_TRUE(waitFor([&] { return feed->index(0).data(ChatFeedModel::AckStateRole).toInt() == 2; }));
    EXPECT_GT(seen.changes.count(), changesBefore);

    // A further page is appended below.
    feed->loadMore();
    ASSERT_TRUE(waitFor([&] { return feed->rowCount() == 151; }));
    EXPECT_EQ(feed->index(150).data(ChatFeedModel::BodyRole).toString(), QStringLiteral("m0"));

    // Another radio's database: the feed now shows its messages; the limit stays.
    switchToOther();
    ASSERT_TRUE(waitFor([&] { return feed->rowCount() == 0; }));
    addTo(*other, {.key = QStringLiteral("ops"), .body = QStringLiteral("there")});
    ASSERT_TRUE(waitFor([&] { return feed->rowCount() == 1; }));
    EXPECT_EQ(feed->limit(), 200);
    EXPECT_EQ(seen.resets.count(), 0);
}

TEST_F(ChatProvidersTest, JumpingLoadsTheMessageAndFiftyOlderOnes) {
    QList<Msg> rows;
    for (int i = 0; i < 300; ++i)
        rows.append({.key = QStringLiteral("ops"), .time = at(i), .body = QStringLiteral("m%1").arg(i)});
    addAll(rows);
    ChatProviders& p = make();
    ChatFeedModel* feed = p.feed(QStringLiteral("ops"));
    ASSERT_TRUE(waitFor([&] { return feed->rowCount() == 100; }));

    // Inside the window: the limit stays.
    Message inside = feed->rows().at(10);
    awaitResult(p.jumpToMessage(QStringLiteral("ops"), inside));
    EXPECT_EQ(feed->limit(), 100);
    EXPECT_EQ(feed->jumpPacketId(), inside.packetId);

    // Older than the window: 160 messages at or after it, plus 50.
    Message older;
    older.rxTime = at(140);
    older.packetId = 77;
    awaitResult(p.jumpToMessage(QStringLiteral("ops"), older));
    EXPECT_EQ(feed->limit(), 210);
    EXPECT_EQ(feed->jumpPacketIdOrZero(), 77);
    ASSERT_TRUE(waitFor([&] { return feed->rowCount() == 210; }));
    feed->clearJump();
    EXPECT_FALSE(feed->jumpPacketId());
}

TEST_F(ChatProvidersTest, SearchFindsEveryWordAndLeavesReactionsOut) {
    add({.key = QStringLiteral("ops"), .time = at(1), .body = QStringLiteral("Привет всем на канале")});
    add({.key = QStringLiteral("ops"), .time = at(2), .emoji = 1, .body = QStringLiteral("привет канал")});
    add({.key = QStringLiteral("ops"), .time = at(3), .body = QStringLiteral("канал привет")});
    add({.key = QStringLiteral("other"), .time = at(4), .body = QStringLiteral("привет канал")});
    add({.from = 9, .to = me, .time = at(5), .body = QStringLiteral("привет канал")});
    ChatProviders& p = make();
    const QList<Message> found = awaitResult(p.searchFeed(QStringLiteral("ops"), QStringLiteral("ПРИВЕТ канал")));
    EXPECT_EQ(bodies(found), (QList<QString>{QStringLiteral("канал привет"), QStringLiteral("Привет всем на канале")}));
    EXPECT_EQ(awaitResult(p.searchFeed(QStringLiteral("dm:9"), QStringLiteral("привет"))).size(), 1);
}

TEST_F(ChatProvidersTest, DirectChatFlagAndDrafts) {
    ChatProviders& p = make();
    EXPECT_FALSE(p.hasDirectChat(9));
    ASSERT_TRUE(waitFor([&] { return p.directChatKnown(9).has_value(); }));
    EXPECT_FALSE(p.hasDirectChat(9));
    add({.from = me, .to = 9, .outgoing = true});
    ASSERT_TRUE(waitFor([&] { return p.hasDirectChat(9); }));

    p.setDraft(QStringLiteral("ops"), QStringLiteral("half"));
    switchToOther();
    EXPECT_EQ(p.draft(QStringLiteral("ops")), QStringLiteral("half"));
    ASSERT_TRUE(waitFor([&] { return !p.hasDirectChat(9); }));
}
