// The screens' providers against the fake radio over TCP with real database files: a download and
// live texts reach the chat list, a feed, the node list and the unread total as row changes, and a
// second radio switches the node database under every provider.
#include "app/frame_pipeline.h"
#include "app/position_sharing.h"
#include "app/provider_container.h"
#include "app/recent_connections_model.h"
#include "chat/chat_channels_model.h"
#include "chat/chat_feed_model.h"
#include "chat/chat_providers.h"
#include "chat/conversations_model.h"
#include "core/radio/radio_session.h"
#include "core/transport/endpoint.h"
#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_server.h"
#include "mesh/node_actions.h"
#include "mesh/position_service.h"
#include "mesh/position_source.h"
#include "nodes/node_providers.h"
#include "screen_data.h"
#include "settings/setting_values.h"
#include "store/app_database.h"
#include "store/app_settings.h"
#include "store/live_sources.h"
#include "store/tables/setting_keys.h"
#include "support/memory_secret_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

namespace {

// Checks the condition first, so one that already holds returns at once. Otherwise it runs this
// thread's event loop in slices of at most 5 ms, which lets sockets, timers and queued signals
// move on between checks. Returns false once the guard time is up, so callers assert on the
// result.
bool waitUntil(const std::function<bool()>& done, int guardMs = 20000) {
    QDeadlineTimer guard(guardMs);
    while (!done()) {
        if (guard.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Waits by pumping events rather than blocking, because work that finishes through this thread's
// event loop would never complete under a plain wait. The timeout is reported with EXPECT, since
// ASSERT needs a function returning void. The void branch exists because QFuture<void> has no
// result to return.
template <class T>
T awaitFuture(QFuture<T> future) {
    EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }));
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

// A location service that never answers: the sharing test only looks at when a service runs.
class SilentSource : public PositionSource {
public:
    bool enabled() override { return true; }
    // A default-constructed QFuture is already cancelled and holds no result, so a caller never
    // gets coordinates from it.
    QFuture<SourcePosition> currentPosition(std::chrono::milliseconds) override { return QFuture<SourcePosition>(); }
};

// Counts the resets and row inserts of one model from the moment of construction, so it must be
// created before the changes it is meant to witness.
struct Structure {
    explicit Structure(QAbstractItemModel* model)
        : resets(model, &QAbstractItemModel::modelReset), inserts(model, &QAbstractItemModel::rowsInserted) {}
    QSignalSpy resets, inserts;
};

class ProvidersScenarioTest : public TempDirTest {
protected:
    void SetUp() override {
        // All files go under the test's temporary directory, and both servers listen before any
        // test asks for their address.
        ASSERT_TRUE(QDir().mkpath(path("Documents")));
        ASSERT_TRUE(first.listen());
        ASSERT_TRUE(second.listen());
        ProviderContainer::Options options;
        options.documentsFolder = path("Documents");
        options.journalFolder = path("logs");
        options.nodeDbCloseDelay = std::chrono::milliseconds(200);
        // The reconnect delays are tiny next to the 20 second guard of waitUntil, so a retry still
        // fits into one wait.
        options.radioTimings.reconnect = std::chrono::milliseconds(50);
        options.radioTimings.reconnectAfterGattError = std::chrono::milliseconds(50);
        options.secretStore = std::make_shared<MemorySecretStore>();
        options.positionSource = std::make_shared<SilentSource>();
        providers = std::make_unique<ProviderContainer>(options);
        // The tests use the node providers straight away, so the database preparation is finished
        // here first.
        awaitFuture(providers->prepareNodeDb());
    }

    void TearDown() override {
        // The container goes first, while the servers are still open, so its session doesn't see a
        // dropped link and start reconnecting during teardown.
        providers.reset();
        first.closeAll();
        second.closeAll();
    }

    void connectTo(FakeRadioServer& server, quint32 own) {
        RadioSession& radio = providers->radioProvider();
        radio.connectTo(Endpoint(EndpointKind::tcp, server.address(), QStringLiteral("fake")).toTarget());
        // Ready alone isn't enough when switching radios: the session may still be ready with the
        // previous one. The node number tells the two apart.
        ASSERT_TRUE(waitUntil([&] { return radio.state() == RadioState::ready && radio.myNodeNum() == own; }));
        // A ready session can still have received frames queued, so the tests go on only after the
        // pipeline has worked through them.
        ASSERT_TRUE(waitUntil([&] { return providers->framePipeline().isIdle(); }));
    }

    // The node counts, 40 and 5, and the own numbers differ between the radios, so a list or
    // database left on the wrong radio shows up in the checks.
    FakeRadio radioA{40, 0xA1B2C3D4};
    FakeRadio radioB{5, 0x0B0B0B0B};
    FakeRadioServer first{radioA};
    FakeRadioServer second{radioB};
    // Declared last, so it would also be destroyed before the servers and radios above.
    std::unique_ptr<ProviderContainer> providers;
};

}  // namespace

TEST_F(ProvidersScenarioTest, ADownloadAndLiveTextsArriveAsRowChangesAndASecondRadioSwitchesEverything) {
    ChatProviders& chat = providers->chatProviders();
    NodeProviders& nodes = providers->nodeProviders();
    ChatChannelsModel* channels = chat.channels();
    ConversationsModel* conversations = chat.conversations();
    NodeListModel* nodeList = nodes.nodes();
    // In fatal mode the tester aborts at the first model signal that contradicts the model's rows,
    // which points at the faulty change itself.
    QAbstractItemModelTester t1(channels, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester t2(conversations, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester t3(nodeList, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Attached before connecting, so the whole download is counted too.
    Structure s1(channels), s2(conversations), s3(nodeList);
    // The fake mesh was last heard months ago: show nodes of any age.
    ASSERT_TRUE(waitUntil([&] { return nodes.filter()->loaded(); }));
    // Copied only after the filter has loaded, so the stored values are kept and just the age
    // limit is cleared.
    NodeFilter anyAge = nodes.filter()->filter();
    anyAge.onlineHours.reset();
    nodes.filter()->setFilter(anyAge);

    connectTo(first, radioA.ownNodeNum());
    ASSERT_TRUE(waitUntil([&] { return nodeList->rowCount() == 40; })) << nodeList->rowCount();
    ASSERT_TRUE(waitUntil([&] { return channels->rowCount() >= 1; }));
    EXPECT_TRUE(providers->liveSources().ownNodeNum() == 0xA1B2C3D4u);
    EXPECT_EQ(nodeList->index(0).data(NodeListModel::OwnRole).toBool(), true);
    const QString primary = channels->index(0).data(ChatChannelsModel::ChatIdRole).toString();
    // The chat id comes from the first channel row, which is why the row is awaited above. The
    // same feed object is kept across the radio switch below.
    ChatFeedModel* feed = chat.feed(primary);
    QAbstractItemModelTester t4(feed, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Structure s4(feed);

    // Texts while connected: two on the primary channel, one direct.
    const quint32 peer = radioA.nodes.at(3).num();
    radioA.pushText(peer, QStringLiteral("Всем привет"));
    radioA.pushText(peer, QStringLiteral("Второе"));
    // The third argument addresses the text to the own node, which makes it a conversation instead
    // of a channel message.
    radioA.pushText(peer, QStringLiteral("Лично"), radioA.ownNodeNum());
    ASSERT_TRUE(waitUntil([&] { return feed->rowCount() == 2 && conversations->rowCount() == 1; }));
    // Two channel texts and one direct text give 3.
    ASSERT_TRUE(waitUntil([&] { return chat.totalUnread() == 3; })) << chat.totalUnread();
    // The feed is newest first: row 0 holds the text sent last.
    EXPECT_EQ(feed->index(0).data(ChatFeedModel::BodyRole).toString(), QStringLiteral("Второе"));
    EXPECT_EQ(conversations->index(0).data(ConversationsModel::UnreadRole).toLongLong(), 1);

    // Reading the channel: the total follows.
    awaitFuture(providers->appSettings().saveChannelReadMark(primary, QStringLiteral("2100-01-01T00:00:00.000")));
    ASSERT_TRUE(waitUntil([&] { return chat.totalUnread() == 1; })) << chat.totalUnread();

    // Another radio: the node database switches and every list shows that radio's data.
    connectTo(second, radioB.ownNodeNum());
    ASSERT_EQ(providers->activeNodeDbProvider(), 0x0B0B0B0Bu);
    ASSERT_TRUE(waitUntil([&] { return nodeList->rowCount() == 5; })) << nodeList->rowCount();
    ASSERT_TRUE(waitUntil([&] { return feed->rowCount() == 0 && conversations->rowCount() == 0; }));
    ASSERT_TRUE(waitUntil([&] { return chat.totalUnread() == 0; }));
    EXPECT_EQ(providers->liveSources().ownNodeNum(), 0x0B0B0B0Bu);
    // The feed opened under the first radio receives this text, so it follows the new database
    // without being requested again.
    radioB.pushText(radioB.nodes.at(1).num(), QStringLiteral("Здесь"));
    ASSERT_TRUE(waitUntil([&] { return feed->rowCount() == 1; }));

    // Even the change from 40 nodes to 5 must arrive as row changes, as a reset would make a view
    // lose its scroll position and selection.
    for (Structure* s : {&s1, &s2, &s3, &s4}) EXPECT_EQ(s->resets.count(), 0);
    // Shows that the spies do see signals, so the zeros above mean something.
    EXPECT_GT(s3.inserts.count(), 0);
}

TEST_F(ProvidersScenarioTest, PositionSharingRunsExactlyWhileOnAndTheRadioIsReady) {
    PositionSharing& sharing = providers->positionServiceProvider();
    EXPECT_FALSE(sharing.running());
    EXPECT_EQ(sharing.statusText(), QStringLiteral("Ждём подключения к ноде"));
    awaitFuture(providers->appSettings().savePositionShare(true));
    // The finished save and the changed value are awaited separately. Without the second wait, the
    // check below could pass merely because the setting hadn't arrived yet.
    ASSERT_TRUE(waitUntil([&] { return providers->settingValues().positionShare(); }));
    // On, but no radio: nothing runs.
    EXPECT_FALSE(sharing.running());

    connectTo(first, radioA.ownNodeNum());
    ASSERT_TRUE(waitUntil([&] { return sharing.running(); }));
    // The service's own timer runs the attempts, a third of the interval apart.
    const auto period = [&] {
        // Looked up on every call because the service is replaced when the interval changes. With
        // no service or timer the period reads as 0.
        const QTimer* timer = sharing.service() ? sharing.service()->findChild<QTimer*>() : nullptr;
        return timer ? timer->intervalAsDuration() : std::chrono::milliseconds(0);
    };
    EXPECT_EQ(period(), std::chrono::minutes(5));
    EXPECT_EQ(sharing.statusText(), QStringLiteral("Ждём координаты"));

    // A new interval: a new service with its period.
    QSignalSpy rebuilt(&sharing, &PositionSharing::serviceChanged);
    awaitFuture(providers->appSettings().savePositionIntervalMin(4));
    // 4 minutes are 240 seconds, and a third of that is 80.
    ASSERT_TRUE(waitUntil([&] { return period() == std::chrono::seconds(80); }));
    EXPECT_EQ(rebuilt.count(), 1);

    // Sharing is still switched on here, so losing the radio alone has to stop it.
    providers->radioProvider().disconnectRadio();
    ASSERT_TRUE(waitUntil([&] { return !sharing.running(); }));
}

TEST_F(ProvidersScenarioTest, QmlBindsToTheProvidersAndTheyFollowTheRadio) {
    // Declared before the engine and the view, so it outlives the bindings that read from it.
    ScreenData data(*providers);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml
        QtObject {
            required property QtObject data
            property int unread: data.chat.totalUnread
            property int chats: data.chat.channels.count
            property int nodes: data.nodes.nodes.totalCount
            property bool canSend: data.canSend
            property string theme: data.settings.appTheme
        })",
                      QUrl());
    // A required property must be set at creation. If it is missing or the QML has an error, the
    // result is null and errorString gives the reason.
    std::unique_ptr<QObject> view(
        component.createWithInitialProperties({{QStringLiteral("data"), QVariant::fromValue<QObject*>(&data)}}));
    ASSERT_TRUE(view) << component.errorString().toStdString();
    EXPECT_FALSE(view->property("canSend").toBool());
    EXPECT_EQ(view->property("theme").toString(), QStringLiteral("system"));

    RecentConnectionsModel& recent = providers->recentConnectionsProvider();
    QAbstractItemModelTester tester(&recent, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy actionsReplaced(providers.get(), &ProviderContainer::nodeActionsProviderChanged);
    // Holding the old object keeps its address from being reused, so the pointer comparison below
    // can't match by accident.
    const std::shared_ptr<NodeActions> before = providers->nodeActionsProvider();
    connectTo(first, radioA.ownNodeNum());
    // The age filter is left alone in this test, yet the total still has to reach all 40 nodes.
    ASSERT_TRUE(waitUntil([&] { return view->property("nodes").toInt() == 40; }));
    EXPECT_TRUE(view->property("canSend").toBool());
    EXPECT_GE(view->property("chats").toInt(), 1);
    radioA.pushText(radioA.nodes.at(2).num(), QStringLiteral("Привет"));
    ASSERT_TRUE(waitUntil([&] { return view->property("unread").toInt() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return recent.rowCount() == 1; }));
    EXPECT_EQ(recent.index(0).data(RecentConnectionsModel::KindRole).toString(), QStringLiteral("tcp"));
    // One connection replaces the actions exactly once.
    EXPECT_EQ(actionsReplaced.count(), 1);
    EXPECT_NE(providers->nodeActionsProvider(), before);
    // The saved theme must reach the QML property through its binding, with nothing in the view
    // refreshed by hand.
    awaitFuture(providers->appSettings().saveAppTheme(QStringLiteral("dark")));
    ASSERT_TRUE(waitUntil([&] { return view->property("theme").toString() == QStringLiteral("dark"); }));
}
