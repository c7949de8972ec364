// Desktop notifications end to end: the alert watchers of the active node database (a fake radio
// makes the own node known), the notifier on a private session bus with a notification service of
// our own, the clicks and where they lead.
#include "app/provider_container.h"
#include "core/radio/journal.h"
#include "core/radio/radio_session.h"
#include "core/transport/endpoint.h"
#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_server.h"
#include "notify/alert_watcher.h"
#include "notify/open_chats.h"
#include "shell/app_router.h"
#include "shell/local_notifier.h"
#include "shell/notification_wiring.h"
#include "store/app_database.h"
#include "store/live_settings.h"
#include "store/tables/messages_table.h"
#include "support/memory_secret_store.h"
#include "support/private_bus.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// Runs the event loop in 5 ms slices until the condition holds or the time is up, so D-Bus
// replies, timers and finished futures can arrive meanwhile. The condition is called many times
// and must be free of side effects.
bool waitUntil(const std::function<bool()>& condition, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired()) QTest::qWait(5);
    // Asked once more after the loop: a condition that came true during the last slice still
    // counts although the deadline has passed.
    return condition();
}

// The Notify arguments that the tests look at. Notify fills it by position with a braced list, so
// the order of the fields must match that list.
struct NotifyCall {
    QString appName;
    uint replacesId;
    QString summary;
    QString body;
    QStringList actions;
};

// The notification service: records every Notify and hands out ids from 1 on.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QList<NotifyCall> calls;
    uint nextId = 1;

public slots:
    // QtDBus exports a slot under its own name and derives the D-Bus signature from its parameter
    // types. The capital N and the full parameter list therefore have to stay as the notification
    // interface defines them, even for arguments that are dropped.
    uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout) {
        Q_UNUSED(icon);
        Q_UNUSED(hints);
        Q_UNUSED(timeout);
        calls.append({appName, replacesId, summary, body, actions});
        // A replacing call gets its own id back and uses up no new one: calls with replacesId 0,
        // 0, 1 are answered 1, 2, 1.
        return replacesId ? replacesId : nextId++;
    }
};

// Number of the fake radio's own node. It is also the recipient of the test messages, which makes
// them direct ones.
constexpr quint32 ownNum = 0xA1B2C3D4;

class NotificationsTest : public TempDirTest {
protected:
    void SetUp() override {
        ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
        // Service and notifier use separate connections to the private bus, so calls and signals
        // between them travel through the daemon as they would between two programs.
        serviceBus = std::make_unique<QDBusConnection>(bus.connect("notifications-service"));
        // The object is exported before the name is claimed: whoever sees the name on the bus
        // already finds Notify behind it.
        ASSERT_TRUE(
            serviceBus->registerObject("/org/freedesktop/Notifications", &service, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(serviceBus->registerService("org.freedesktop.Notifications"));
        notifier = std::make_unique<LocalNotifier>(bus.connect("notifications-client"));

        ASSERT_TRUE(QDir().mkpath(path("Documents")));
        ASSERT_TRUE(server.listen());
        ProviderContainer::Options options;
        options.documentsFolder = path("Documents");
        options.journalFolder = path("logs");
        options.nodeDbCloseDelay = std::chrono::milliseconds(200);
        options.secretStore = std::make_shared<MemorySecretStore>();
        providers = std::make_unique<ProviderContainer>(options);
        auto prepared = providers->prepareNodeDb();
        ASSERT_TRUE(waitUntil([&] { return prepared.isFinished(); }));
        RadioSession& session = providers->radioProvider();
        session.connectTo(Endpoint(EndpointKind::tcp, server.address(), "fake").toTarget());
        // Both conditions are needed. The tests write messages through databaseProvider(), so the
        // session being ready is not enough: the active node database must be the one of ownNum.
        ASSERT_TRUE(waitUntil(
            [&] { return session.state() == RadioState::ready && providers->activeNodeDbProvider() == ownNum; }));
        router.start();
    }

    void TearDown() override {
        // The wiring was built on the providers, the notifier and the router, so it goes first;
        // the server closes its connections once the session side is gone.
        wiring.reset();
        providers.reset();
        server.closeAll();
    }

    // Left to each test instead of SetUp, so that a test can show notifications or take the
    // service away beforehand. The two lambdas read the fixture when called, so a later change of
    // windowActive takes effect without wiring again.
    void wire() {
        wiring = std::make_unique<NotificationWiring>(
            *providers, *notifier, router, [this] { return windowActive; }, [this] { ++broughtToFront; });
        ASSERT_TRUE(waitUntil([&] { return wiring->isStarted(); }));
    }

    qint64 bob() const { return qint64(radio.nodes.at(1).num()); }

    // A direct text from another node, received now; its row id.
    qint64 receive(const QString& body) {
        // The running packet number, 5000, 5001 and so on, keeps the rows from looking like the
        // same packet received twice.
        MessagesCompanion m =
            MessagesCompanion::insert(nextPacket++, bob(), ownNum, body, QDateTime::currentDateTime());
        m.heardOnRadio = true;
        auto inserted = providers->databaseProvider().messages().insert(m);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot
        // stand in a function that returns one.
        EXPECT_TRUE(waitUntil([&] { return inserted.isFinished(); }));
        return inserted.result();
    }

    // Waits until the watcher has examined the row: rows are examined one after another, so a row
    // stored after it, old enough to need no reading, is taken up only once it is done.
    void examined(qint64 id) {
        MessagesCompanion probe =
            MessagesCompanion::insert(nextPacket++, bob(), ownNum, "probe", QDateTime::currentDateTime().addDays(-1));
        auto inserted = providers->databaseProvider().messages().insert(probe);
        ASSERT_TRUE(waitUntil([&] { return inserted.isFinished(); }));
        const qint64 probeId = inserted.result();
        // The wait below compares ids, so it proves something about the row only if the probe's id
        // is the greater one.
        ASSERT_GT(probeId, id);
        ASSERT_TRUE(waitUntil([&] { return wiring->alertWatcher()->lastSeenId() >= probeId; }));
    }

    // Takes the id the service handed out (1, 2, ...), not the id given to LocalNotifier::show.
    // Sending does not wait for delivery, so callers must wait for the effect.
    void click(uint serverId, const QString& action = "default") {
        QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/Notifications",
                                                         "org.freedesktop.Notifications", "ActionInvoked");
        signal << serverId << action;
        serviceBus->send(signal);
    }

    QStringList journalTexts() const {
        QStringList texts;
        for (const JournalLine& line : providers->journalProvider().lines()) texts.append(line.text());
        return texts;
    }

    // Members are destroyed in reverse order, so the bus outlives the connections made on it and
    // the radio outlives the server that refers to it.
    PrivateBus bus;
    FakeNotifications service;
    std::unique_ptr<QDBusConnection> serviceBus;
    std::unique_ptr<LocalNotifier> notifier;
    FakeRadio radio{4, ownNum};
    FakeRadioServer server{radio};
    std::unique_ptr<ProviderContainer> providers;
    AppRouter router{nullptr};
    std::unique_ptr<NotificationWiring> wiring;
    // A front window alone silences nothing; the message's chat must be open as well.
    bool windowActive = true;
    int broughtToFront = 0;
    qint64 nextPacket = 5000;
};

}  // namespace

TEST_F(NotificationsTest, ANewDirectMessageNotifiesAndItsClickOpensTheChat) {
    wire();
    const qint64 id = receive("<b>встреча</b> в 8");
    ASSERT_TRUE(waitUntil([&] { return service.calls.size() == 1; }));
    const NotifyCall& call = service.calls.at(0);
    EXPECT_EQ(call.appName, "Tarvolt Mesh");
    EXPECT_EQ(call.replacesId, 0u);
    EXPECT_FALSE(call.summary.isEmpty());
    // The service may render markup: the text arrives escaped.
    EXPECT_EQ(call.body, "&lt;b&gt;встреча&lt;/b&gt; в 8");
    EXPECT_TRUE(call.actions.contains("default"));
    EXPECT_GT(id, 0);

    click(1);
    ASSERT_TRUE(waitUntil([&] { return broughtToFront == 1; }));
    EXPECT_EQ(router.location(), "/chat/dm%3A" + QString::number(bob()));
    // Another action of the same notification opens nothing: the default click sent after it is
    // the only one that counts.
    router.go("/nodes");
    click(1, "other");
    click(1);
    ASSERT_TRUE(waitUntil([&] { return broughtToFront >= 2; }));
    // Lets clicks still in the queue be handled before the exact count. Had "other" counted too,
    // the two signals would have raised the counter from 1 to 3.
    QCoreApplication::processEvents();
    EXPECT_EQ(broughtToFront, 2);
}

TEST_F(NotificationsTest, AnOpenChatInFrontIsQuietAndNotifiesWhenMinimised) {
    wire();
    const QString chat = "dm:" + QString::number(bob());
    providers->openChatsProvider().open(chat);
    // That nothing was shown can be checked only once the watcher is done with the row, hence
    // examined() before looking at the calls.
    examined(receive("видно"));
    EXPECT_TRUE(service.calls.isEmpty());

    // The chat stays open; the inactive window alone makes the next message notify.
    windowActive = false;
    receive("свёрнуто");
    ASSERT_TRUE(waitUntil([&] { return service.calls.size() == 1; }));
    EXPECT_EQ(service.calls.at(0).body, "свёрнуто");
}

TEST_F(NotificationsTest, SwitchesAreOnUnlessExactlyFalse) {
    wire();
    AppDatabase& db = providers->databaseProvider();
    // Returns when the write has finished, which is not yet when the live settings have picked it
    // up; the callers wait for that themselves.
    auto set = [&](const QString& key, const QString& value) {
        auto written = db.setSetting(key, value);
        ASSERT_TRUE(waitUntil([&] { return written.isFinished(); }));
    };
    set("notify.reply", "False");
    // The switch is on already, so waiting for it would succeed before the new value arrived.
    // Waiting for the stored text makes the check below see "False".
    ASSERT_TRUE(waitUntil([&] { return providers->liveSettings().value("notify.reply") == QString("False"); }));
    EXPECT_TRUE(wiring->alertSettings().reply);
    set("notify.reply", "");
    ASSERT_TRUE(waitUntil([&] { return providers->liveSettings().value("notify.reply") == QString(""); }));
    EXPECT_TRUE(wiring->alertSettings().reply);
    set("notify.reply", "false");
    // Here the switch itself changes, so it can be waited for. The other switches must stay on.
    ASSERT_TRUE(waitUntil([&] { return !wiring->alertSettings().reply; }));
    EXPECT_TRUE(wiring->alertSettings().direct);
    EXPECT_TRUE(wiring->traceSwitch());

    // Direct messages switched off: nothing is shown.
    set("notify.direct", "false");
    ASSERT_TRUE(waitUntil([&] { return !wiring->alertSettings().direct; }));
    examined(receive("тихо"));
    EXPECT_TRUE(service.calls.isEmpty());
}

TEST_F(NotificationsTest, IdsReplaceTheirEarlierNotificationAndTraceroutesOpenTheirPage) {
    auto shown = notifier->show(7, "Bob", "text", "dm:200");
    ASSERT_TRUE(waitUntil([&] { return shown.isFinished(); }));
    // The offset of 2^30 gives the traceroute the id 1073741831, apart from message id 7, so
    // neither replaces the other.
    auto trace = notifier->show(7 + (qint64(1) << 30), "Трассировка", "ответ", "trace:7");
    ASSERT_TRUE(waitUntil([&] { return trace.isFinished(); }));
    auto again = notifier->show(7, "Bob", "text 2", "dm:200");
    ASSERT_TRUE(waitUntil([&] { return again.isFinished(); }));
    ASSERT_EQ(service.calls.size(), 3);
    EXPECT_EQ(service.calls[0].replacesId, 0u);
    EXPECT_EQ(service.calls[1].replacesId, 0u);
    // The second show with id 7 passes on the service id 1 from the first, while the traceroute in
    // between got 2.
    EXPECT_EQ(service.calls[2].replacesId, 1u);

    // Wired only now: clicks on notifications shown earlier must still find their payloads.
    wire();
    click(2);
    ASSERT_TRUE(waitUntil([&] { return broughtToFront == 1; }));
    EXPECT_EQ(router.location(), "/traceroute/7");
    click(1);
    ASSERT_TRUE(waitUntil([&] { return broughtToFront == 2; }));
    EXPECT_EQ(router.location(), "/chat/dm%3A200");
    // An empty payload leads nowhere.
    wiring->open("");
    EXPECT_EQ(broughtToFront, 2);
    // A channel key with blanks and "#" is encoded.
    wiring->open("Mesh #1");
    EXPECT_EQ(router.location(), "/chat/Mesh%20%231");
}

TEST_F(NotificationsTest, FailuresAreJournalled) {
    // The service goes away: the show fails and says so.
    ASSERT_TRUE(serviceBus->unregisterService("org.freedesktop.Notifications"));
    // The client's connection is still alive, so starting succeeds and the failure comes with the
    // first show.
    wire();
    receive("никого");
    ASSERT_TRUE(waitUntil([&] { return journalTexts().filter(QRegularExpression("^Уведомление: .+")).size() == 1; }))
        << journalTexts().join('\n').toStdString();

    // No session bus and no tray to fall back to: the notifications do not start.
    wiring.reset();
    // The wiring was reset first because it refers to the notifier replaced here. Nothing listens
    // at this address, so the connection is never established.
    notifier = std::make_unique<LocalNotifier>(QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "dead-bus"));
    wire();
    EXPECT_EQ(journalTexts().filter(QRegularExpression("^Уведомления не запущены: .+")).size(), 1)
        << journalTexts().join('\n').toStdString();
    // Nor is the permission reported as given.
    EXPECT_FALSE(notifier->requestPermission());
    // Qt keeps named connections in a global list; removing this one frees the name.
    QDBusConnection::disconnectFromBus("dead-bus");
}

#include "notifications_test.moc"
