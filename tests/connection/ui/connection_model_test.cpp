// The connection screen's view model with the real radio session of a provider container, linked
// to the fake radio over TCP, and the fake Bluetooth LE central, DNS-SD browser and port listing.
#include "connection/ui/connection_model.h"

#include "app/provider_container.h"
#include "app/recent_connections_model.h"
#include "core/radio/radio_session.h"
#include "core/transport/fakes/fake_ble_central.h"
#include "core/transport/fakes/fake_dns_sd_browser.h"
#include "core/transport/fakes/future_wait.h"
#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_server.h"
#include "store/app_database.h"
#include "support/memory_secret_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QPromise>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// The scan test expects this to be the only entry in the filter handed to the Bluetooth central.
const QString radioService = QStringLiteral("6ba1b218-15a8-461f-9fa8-5dcae273eafd");

// Tests call the model as the screen would, then let the event loop run until the session, the
// database or a fake has answered. A check made straight after a call, with no wait, therefore
// holds that the model changes that value at once.
class ConnectionModelTest : public TempDirTest {
protected:
    // The order matters: the documents folder exists before the container is given it, the server
    // listens before a test asks for its address, and the node database is ready before the model
    // is built over the container.
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(path("Documents")));
        ASSERT_TRUE(server.listen());
        ProviderContainer::Options options;
        options.documentsFolder = path("Documents");
        options.journalFolder = path("logs");
        // Short delays let a dropped link come back, and the node database close, well within a
        // test's waits.
        options.nodeDbCloseDelay = std::chrono::milliseconds(200);
        options.radioTimings.reconnect = std::chrono::milliseconds(50);
        options.radioTimings.reconnectAfterGattError = std::chrono::milliseconds(50);
        options.secretStore = std::make_shared<MemorySecretStore>();
        providers = std::make_unique<ProviderContainer>(options);
        ASSERT_TRUE(waitForFuture(providers->prepareNodeDb()));

        ConnectionBackends backends;
        backends.ble = ble;
        // The factory hands each new browser to the test, which keeps a guarded pointer and does
        // not own it.
        backends.browsers = FakeDnsSdBrowser::factory([this](FakeDnsSdBrowser* browser) { browsers.append(browser); });
        backends.listPorts = [this] { return nextListing(); };
        // The same fake central serves the scan and the radio link, so a device advertised to the
        // model can also be connected to.
        backends.links.bleCentral = ble;
        // The model asks for the time through this call, so a test moves its clock by assigning
        // the field.
        backends.now = [this] { return now; };
        model = std::make_unique<ConnectionModel>(*providers, backends);
    }

    // The model was built on the container, so it goes first; the server's links are closed once
    // nothing on the client's side uses them.
    void TearDown() override {
        model.reset();
        providers.reset();
        server.closeAll();
    }

    RadioSession& radio() { return providers->radioProvider(); }

    bool waitState(RadioState state) {
        return waitUntil([&] { return radio().state() == state; });
    }

    // The port listing answers with whatever the test queued; a listing nobody queued fails.
    QFuture<QList<SerialPortInfo>> nextListing() {
        // Counted before the answer is chosen, so failed listings count too.
        ++listings;
        if (listingAnswers.isEmpty())
            return failedFuture<QList<SerialPortInfo>>(LinkError(QStringLiteral("нет ответа")));
        // An empty entry in the queue is a failure the test asked for. Its text differs from that
        // of an unqueued listing, so the two cannot be confused in a check.
        const auto answer = listingAnswers.takeFirst();
        if (!answer) return failedFuture<QList<SerialPortInfo>>(LinkError(QStringLiteral("отказано в доступе")));
        return readyFuture(*answer);
    }

    // Four nodes, the own one among them, whose number 0x1234ABCD appears on the card as
    // "!1234abcd".
    FakeRadio fake{4, 0x1234ABCD};
    // Declared after the radio it refers to, so it is destroyed before it.
    FakeRadioServer server{fake};
    std::shared_ptr<FakeBleCentral> ble = std::make_shared<FakeBleCentral>();
    // Guarded pointers, because a browser may be deleted when its search ends; they then read as
    // null.
    QList<QPointer<FakeDnsSdBrowser>> browsers;
    QList<std::optional<QList<SerialPortInfo>>> listingAnswers;
    int listings = 0;
    QDateTime now = QDateTime::currentDateTime();
    std::unique_ptr<ProviderContainer> providers;
    std::unique_ptr<ConnectionModel> model;
};

}  // namespace

TEST_F(ConnectionModelTest, StatusCardFollowsTheSessionThroughConnectDisconnectAndADrop) {
    // No target yet: the state text as heading, nothing else.
    EXPECT_FALSE(model->hasTarget());
    EXPECT_EQ(model->heading(), "не подключено");
    EXPECT_EQ(model->secondLine(), "");
    EXPECT_EQ(model->buttonText(), "");
    EXPECT_FALSE(model->statsAvailable());

    model->connectTcp(server.address());
    const QString title = QStringLiteral("TCP ") + server.address();
    ASSERT_TRUE(waitState(RadioState::ready));
    ASSERT_TRUE(waitUntil([&] { return model->statsAvailable() && model->statNodes() == "3"; }))
        << "the nodes heard on the radio, the own node not counted";
    EXPECT_EQ(model->heading(), title);
    EXPECT_EQ(model->secondLine(), "!1234abcd · на связи");
    EXPECT_EQ(model->buttonText(), "Отключить");
    EXPECT_TRUE(model->autoReconnect());
    // The model's clock is put 65 seconds ahead after the link became ready; with less than a
    // second gone by since, the uptime reads one minute and five seconds.
    now = QDateTime::currentDateTime().addSecs(65);
    EXPECT_EQ(model->uptimeText(), "1м 5с");
    EXPECT_NE(model->lastRxText(), "—");
    // Kept for comparison: the count must be the same after disconnecting and greater after the
    // next connection.
    const qint64 frames = model->framesText().toLongLong();
    EXPECT_GT(frames, 0);
    EXPECT_EQ(model->dropsText(), "0");
    EXPECT_EQ(model->statChannels().isEmpty(), false);

    // "Отключить": the target stays, the own node id and the uptime go, the counters stay.
    model->pressStatusButton();
    ASSERT_TRUE(waitState(RadioState::idle));
    // The card is waited for separately, since the session's state may change before the button's
    // text does.
    ASSERT_TRUE(waitUntil([&] { return model->buttonText() == "Подключить"; }));
    EXPECT_EQ(model->heading(), title);
    EXPECT_EQ(model->secondLine(), "не подключено");
    EXPECT_EQ(model->uptimeText(), "—");
    EXPECT_NE(model->lastRxText(), "—") << "the time since the last packet goes on counting";
    EXPECT_EQ(model->framesText().toLongLong(), frames);
    EXPECT_TRUE(waitUntil([&] { return !model->statsAvailable(); }));

    // "Подключить" reconnects to the same target; a drop is counted, a new connect resets it.
    model->pressStatusButton();
    ASSERT_TRUE(waitState(RadioState::ready));
    // This cuts the open links but the server goes on listening, so the next connect succeeds.
    server.closeAll();
    ASSERT_TRUE(waitUntil([&] { return model->dropsText() != "0"; }));
    EXPECT_GT(model->framesText().toLongLong(), frames) << "packets are never reset";
    model->connectTcp(server.address());
    ASSERT_TRUE(waitForFuture(model->lastConnect()));
    EXPECT_EQ(model->dropsText(), "0");
    ASSERT_TRUE(waitState(RadioState::ready));

    model->setAutoReconnect(false);
    EXPECT_FALSE(model->autoReconnect());
    EXPECT_TRUE(waitUntil([&] {
        // The setting is written in the background, so each turn of the wait reads it again until
        // the text "false" is there.
        const auto stored = providers->appDatabaseProvider().getSetting(QStringLiteral("connection.autoReconnect"));
        return waitForFuture(stored) && stored.result() == QStringLiteral("false");
    })) << "the switch stores its setting";
}

// Frames move the figures without a word from the session: the card takes them as it is shown and
// then every second, and its status stays as it is.
TEST_F(ConnectionModelTest, FramesReachTheFiguresAsTheCardIsShownAndEverySecond) {
    model->connectTcp(server.address());
    ASSERT_TRUE(waitState(RadioState::ready));
    ASSERT_TRUE(waitUntil([&] { return model->statsAvailable(); }));
    // Announcements still queued from connecting are delivered before the spies start, or they
    // would be counted as caused by the frames.
    drainEvents();
    QSignalSpy status(model.get(), &ConnectionModel::statusChanged);
    QSignalSpy metrics(model.get(), &ConnectionModel::metricsChanged);
    // Connecting has already brought frames, so the count is taken from here: exactly 20 more must
    // arrive.
    const qint64 frames = radio().framesReceived();
    for (int i = 0; i < 20; ++i) fake.pushRebooted();
    ASSERT_TRUE(waitUntil([&] { return radio().framesReceived() == frames + 20; }));
    EXPECT_EQ(status.count(), 0);
    EXPECT_EQ(metrics.count(), 0) << "a card not shown is not told";

    model->setActive(true);
    // Checked without a wait: the first reading comes from the call itself, the second from the
    // timer.
    EXPECT_EQ(metrics.count(), 1) << "shown, the card reads the figures at once";
    EXPECT_EQ(model->framesText(), QString::number(frames + 20));
    EXPECT_TRUE(waitUntil([&] { return metrics.count() >= 2; })) << "and again a second later";
    EXPECT_EQ(status.count(), 0);
    model->setActive(false);
}

// The session announces only its state sets; the card, not shown (no tick), reads the own node id,
// the drops and the uptime there, and none of them is stale at any announcement.
TEST_F(ConnectionModelTest, TheCardReadsTheSessionsFactsAtItsStateSets) {
    struct Card {
        QString line;
        QString drops;
        QString uptime;
    };
    QList<Card> seen;
    // The values are read inside the signal, as the drawn card reads them. A fact the session set
    // only after announcing would be recorded with its old value.
    QObject::connect(model.get(), &ConnectionModel::statusChanged, model.get(), [&] {
        seen.append({model->secondLine(), model->dropsText(), model->uptimeText()});
    });
    // The first card with a given line is the one that matters: a later one could hide that the
    // first was stale.
    const auto first = [&](const QString& line) -> std::optional<Card> {
        for (const Card& card : seen)
            if (card.line == line) return card;
        return std::nullopt;
    };
    const QString id = QStringLiteral("!1234abcd · ");

    model->connectTcp(server.address());
    ASSERT_TRUE(waitState(RadioState::ready));
    ASSERT_TRUE(first(id + "загрузка нод")) << "the own node is told with the node download";
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last().line, id + "на связи");
    EXPECT_NE(seen.last().uptime, "—");

    // Cards from the connect are dropped, so the search below finds only what the drop announced.
    seen.clear();
    server.closeAll();
    ASSERT_TRUE(waitUntil([&] { return first(id + "ожидание переподключения").has_value(); }));
    // The drop is already counted and the uptime gone when the waiting state is first told, not at
    // some later announcement.
    EXPECT_EQ(first(id + "ожидание переподключения")->drops, "1");
    EXPECT_EQ(first(id + "ожидание переподключения")->uptime, "—");
    ASSERT_TRUE(waitState(RadioState::ready));

    // Without reconnection a drop ends idle with the id kept; "Отключить" is not offered there, but
    // a disconnection from elsewhere (a device reset) forgets the node, and the card says so.
    model->setAutoReconnect(false);
    server.closeAll();
    ASSERT_TRUE(waitState(RadioState::idle));
    ASSERT_TRUE(waitUntil([&] { return !seen.isEmpty() && seen.last().line == id + "не подключено"; }));
    // The session is idle already, yet this call must still announce, as the own node id leaves
    // the line without a change of state.
    ASSERT_TRUE(waitForFuture(radio().disconnectRadio()));
    ASSERT_TRUE(waitUntil([&] { return seen.last().line == "не подключено"; }));
}

TEST_F(ConnectionModelTest, RecentCardListsFiveNewestForgetsAtOnceAndConnectsOnTap) {
    ConnectionRowsModel* recent = model->recent();
    QAbstractItemModelTester tester(recent, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(recent->count(), 0);

    AppDatabase& db = providers->appDatabaseProvider();
    for (int i = 1; i <= 6; ++i) {
        // Only the sixth has a name; the others are listed under their address.
        ASSERT_TRUE(waitForFuture(db.touchRecent(QStringLiteral("tcp"), QStringLiteral("10.0.0.%1:4403").arg(i),
                                                 i == 6 ? QStringLiteral("Шестая") : QString(), std::nullopt)));
        // The next one is used at a later millisecond: the list orders by the time of use.
        const qint64 used = QDateTime::currentMSecsSinceEpoch();
        ASSERT_TRUE(waitUntil([&] { return QDateTime::currentMSecsSinceEpoch() > used; }));
    }
    ASSERT_TRUE(waitUntil([&] { return recent->count() == 5 && recent->at(0)->title == "Шестая"; }));
    EXPECT_EQ(recent->at(0)->subtitle, "TCP · 10.0.0.6:4403");
    EXPECT_EQ(recent->at(4)->title, "10.0.0.2:4403") << "the oldest of six is hidden";

    // Forgetting the newest brings the sixth, hidden one back.
    model->forgetRecent(0);
    ASSERT_TRUE(waitUntil([&] { return recent->at(0)->title == "10.0.0.5:4403"; }));
    EXPECT_EQ(recent->count(), 5);
    EXPECT_EQ(recent->at(4)->title, "10.0.0.1:4403");

    // A link that becomes ready enters the list with the radio's node id.
    model->connectTcp(QStringLiteral(" ") + server.address() + QStringLiteral(" "));
    ASSERT_TRUE(waitState(RadioState::ready));
    // The new link makes six again, so the count stays at five while the row at the top changes.
    ASSERT_TRUE(waitUntil([&] { return recent->count() == 5 && recent->at(0)->address == server.address(); }));
    EXPECT_EQ(recent->at(0)->detail, "!1234abcd");
    model->pressStatusButton();
    ASSERT_TRUE(waitState(RadioState::idle));

    // A tap on a recent row connects to its endpoint.
    model->connectRecent(0);
    ASSERT_TRUE(waitState(RadioState::ready));
    EXPECT_EQ(radio().target()->title(), QStringLiteral("TCP ") + server.address());

    EXPECT_TRUE(model->autoConnect());
    model->setAutoConnect(false);
    EXPECT_TRUE(waitUntil([&] { return !model->autoConnect(); }));
}

TEST_F(ConnectionModelTest, BluetoothScanNeedsThePoweredAdapterListsEachDeviceOnceAndStopsBeforeConnecting) {
    ConnectionRowsModel* devices = model->bleDevices();
    QAbstractItemModelTester tester(devices, QAbstractItemModelTester::FailureReportingMode::Fatal);

    ble->state = BleAdapterState::poweredOff;
    model->toggleScan();
    ASSERT_TRUE(waitUntil([&] { return !model->bleError().isEmpty(); }));
    EXPECT_EQ(model->bleError(), "Bluetooth: poweredOff");
    EXPECT_FALSE(model->scanning());
    // An adapter that is off is reported before the central is asked to scan at all.
    EXPECT_EQ(ble->scanStarts(), 0);

    ble->state = BleAdapterState::poweredOn;
    ble->scanError = QStringLiteral("адаптер занят");
    model->toggleScan();
    // Waiting for the prefix rather than for any text keeps the earlier adapter error from passing
    // as this one.
    ASSERT_TRUE(waitUntil([&] { return model->bleError().startsWith("Сканирование"); }));
    EXPECT_EQ(model->bleError(), "Сканирование: адаптер занят");
    EXPECT_FALSE(model->scanning());

    ble->scanError.reset();
    model->toggleScan();
    EXPECT_EQ(model->bleError(), "") << "a new attempt clears the error";
    ASSERT_TRUE(waitUntil([&] { return model->scanning(); }));
    EXPECT_EQ(ble->scanFilter(), QStringList{radioService});
    // Three advertisements from two devices: the second one from "dev-a" updates row 0 from -80 to
    // -60 instead of adding a row.
    ble->advertise({QStringLiteral("dev-a"), QStringLiteral("Альфа"), -80});
    ble->advertise({QStringLiteral("dev-b"), QString(), std::nullopt});
    ble->advertise({QStringLiteral("dev-a"), QStringLiteral("Альфа"), -60});
    ASSERT_TRUE(waitUntil([&] { return devices->count() == 2 && devices->at(0)->subtitle.endsWith("-60"); }));
    EXPECT_EQ(devices->at(0)->title, "Альфа");
    EXPECT_EQ(devices->at(0)->subtitle, "dev-a · RSSI -60");
    // A device without a name is titled by its id, and an unknown signal strength is shown as a
    // question mark.
    EXPECT_EQ(devices->at(1)->title, "dev-b");
    EXPECT_EQ(devices->at(1)->subtitle, "dev-b · RSSI ?");

    // "Стоп" keeps the devices; the next "Искать" empties the list first.
    model->toggleScan();
    ASSERT_TRUE(waitUntil([&] { return !ble->isScanning(); }));
    EXPECT_FALSE(model->scanning());
    EXPECT_EQ(devices->count(), 2);
    model->toggleScan();
    ASSERT_TRUE(waitUntil([&] { return model->scanning(); }));
    EXPECT_EQ(devices->count(), 0);

    // A tap on a device while scanning stops the scan, then connects to it.
    ble->advertise({QStringLiteral("dev-a"), QStringLiteral("Альфа"), -55});
    ASSERT_TRUE(waitUntil([&] { return devices->count() == 1; }));
    model->connectBle(0);
    // The model stops showing the scan at once; that the central has really stopped is checked
    // after the connect is done.
    EXPECT_FALSE(model->scanning());
    ASSERT_TRUE(waitForFuture(model->lastConnect()));
    EXPECT_FALSE(ble->isScanning());
    ASSERT_TRUE(radio().target());
    EXPECT_EQ(radio().target()->title(), "BLE Альфа");
    // The title uses the advertised name, but the endpoint keeps the device id.
    EXPECT_EQ(radio().target()->endpoint().address(), "dev-a");
    (void)radio().disconnectRadio(true);
}

TEST_F(ConnectionModelTest, NetworkDiscoveryListsRadiosStopsBeforeConnectingAndShowsStartFailures) {
    ConnectionRowsModel* nodes = model->netNodes();
    QAbstractItemModelTester tester(nodes, QAbstractItemModelTester::FailureReportingMode::Fatal);

    model->toggleNet();
    ASSERT_EQ(browsers.size(), 1);
    QPointer<FakeDnsSdBrowser> browser = browsers.last();
    ASSERT_TRUE(waitUntil([&] { return browser->isRunning(); }));
    EXPECT_TRUE(model->discovering());
    DnsSdService service;
    service.name = QStringLiteral("radio");
    service.hostName = QStringLiteral("radio.local.");
    // The announced port is that of the listening fake server and the address is loopback, so
    // tapping the row opens a real link.
    service.port = server.port();
    service.txt.insert(QStringLiteral("shortname"), QByteArray("AB"));
    service.txt.insert(QStringLiteral("id"), QByteArray("!1234abcd"));
    service.addresses = {QHostAddress(QStringLiteral("127.0.0.1"))};
    browser->setServices({service});
    ASSERT_TRUE(waitUntil([&] { return nodes->count() == 1; }));
    // The title joins the short name with the last four digits of the id: "AB" and "!1234abcd"
    // give "AB_abcd".
    EXPECT_EQ(nodes->at(0)->title, "AB_abcd");
    EXPECT_EQ(nodes->at(0)->subtitle, server.address());

    model->connectNet(0);
    ASSERT_TRUE(waitForFuture(model->lastConnect()));
    EXPECT_FALSE(model->discovering());
    // The browser may be deleted or merely stopped by now; either means that discovery is over.
    EXPECT_TRUE(!browser || !browser->isRunning()) << "discovery stopped before connecting";
    EXPECT_EQ(nodes->count(), 1) << "the rows found stay listed";
    ASSERT_TRUE(waitState(RadioState::ready));
    EXPECT_EQ(radio().target()->title(), "TCP AB_abcd");

    // The next search starts empty; a failed start is stopped and named.
    model->toggleNet();
    EXPECT_EQ(nodes->count(), 0);
    ASSERT_TRUE(waitUntil([&] { return browsers.size() == 2; }));
    // A second press ends the search, which returns the model to rest before the next case.
    model->toggleNet();
    ASSERT_TRUE(waitUntil([&] { return !model->discovering(); }));

    // A browser that cannot start.
    ConnectionBackends failing;
    failing.browsers =
        FakeDnsSdBrowser::factory([](FakeDnsSdBrowser* b) { b->startError = QStringLiteral("нет сети"); });
    failing.listPorts = [] { return readyFuture(QList<SerialPortInfo>()); };
    // A second model over the same container, with its own backends, so the failing browser does
    // not touch the fixture's model.
    ConnectionModel other(*providers, failing);
    other.toggleNet();
    ASSERT_TRUE(waitUntil([&] { return !other.netError().isEmpty(); }));
    EXPECT_EQ(other.netError(), "Поиск в сети: нет сети");
    EXPECT_FALSE(other.discovering());
}

TEST_F(ConnectionModelTest, SerialCardKeepsAFailureUntilALaterListingSucceeds) {
    ConnectionRowsModel* ports = model->ports();
    QAbstractItemModelTester tester(ports, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model->portsTitle(), "Поиск портов…");

    // The first showing lists once; it fails.
    listingAnswers = {std::nullopt};
    model->setActive(true);
    ASSERT_TRUE(waitUntil([&] { return !model->serialError().isEmpty(); }));
    EXPECT_EQ(model->serialError(), "Порты: отказано в доступе");
    // No listing has succeeded yet, so the title still says that ports are being looked for.
    EXPECT_EQ(model->portsTitle(), "Поиск портов…");
    model->setActive(false);
    model->setActive(true);
    // Showing the card again starts no listing, even though the first one failed; from here on
    // only a refresh does.
    EXPECT_EQ(listings, 1) << "no automatic polling";

    // One answer for each of the three refreshes below, in order: two ports, a failure, and a
    // success with no ports.
    listingAnswers = {QList<SerialPortInfo>{{QStringLiteral("COM3"), QStringLiteral("CP2102"), QStringLiteral("COM3")},
                                            {QStringLiteral("COM4"), QStringLiteral("COM4"), QStringLiteral("COM4")}},
                      std::nullopt, QList<SerialPortInfo>()};
    model->refreshPorts();
    ASSERT_TRUE(waitUntil([&] { return model->portsTitle() == "Портов: 2"; }));
    EXPECT_EQ(model->serialError(), "");
    EXPECT_EQ(ports->at(0)->title, "CP2102");

    model->refreshPorts();
    ASSERT_TRUE(waitUntil([&] { return !model->serialError().isEmpty(); }));
    EXPECT_EQ(model->portsTitle(), "Портов: 2") << "a failure keeps the previous list";
    EXPECT_EQ(ports->count(), 2);

    model->refreshPorts();
    // An empty list is a result, unlike a failure: it clears the error and removes the two old
    // rows.
    ASSERT_TRUE(waitUntil([&] { return model->portsTitle() == "Портов не найдено"; }));
    EXPECT_EQ(model->serialError(), "");
    EXPECT_EQ(ports->count(), 0);
}

TEST_F(ConnectionModelTest, ResultsAfterTheScreenClosedChangeNothing) {
    model->toggleNet();
    model->toggleScan();
    // Nothing is queued for this listing, so it fails, and that failure too may arrive after the
    // model is gone.
    model->refreshPorts();
    model.reset();  // the screen closes while everything is still under way
    drainEvents(20);
    // Shows that the search had really begun, so there was something under way when the model was
    // destroyed.
    ASSERT_FALSE(browsers.isEmpty());
    // A device heard after the close must find no scan callback that still leads to the destroyed
    // model; getting to the end without a crash is the check.
    ble->advertise({QStringLiteral("late"), QStringLiteral("Late"), -50});
    drainEvents(5);
    SUCCEED();
}
