/*
 * Drives BleTransport against a fake BLE central and checks connecting, reading, writing, logging
 * and closing. A test sets up a device in the central, changes its behaviour through the returned
 * reference, connects, and then compares what the transport reported with the counters the device
 * kept. Frames are pulled: a notification or a send starts a read loop that goes on until an empty
 * read. Many checks therefore count reads, including the empty one at the end.
 */
#include "core/transport/ble_transport.h"

#include "core/transport/fakes/fake_ble_central.h"
#include "core/transport/fakes/future_wait.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

const QString radioId = QStringLiteral("AA:BB:CC:DD:EE:FF");

class BleTransportTest : public ::testing::Test {
protected:
    void SetUp() override { central = std::make_shared<FakeBleCentral>(); }

    // Tests set failures and hooks on the returned device; those that affect connecting must be
    // set before connectResult(). The name matches the one makeTransport() passes, which
    // description() shows.
    FakeBleCentral::Device& radio(bool withLogRecords = true, bool upperCase = false) {
        return central->addRadio(radioId, QStringLiteral("Durazodaze_c3d4"), withLogRecords, upperCase);
    }

    void makeTransport() {
        BleTransport::Timings timings;
        // Short limits keep the timeout and retry tests quick; the timeout test expects these 100
        // ms in its message as 0.1 s.
        timings.connectTimeout = 100ms;
        timings.discoveryRetryDelay = 1ms;
        transport = std::make_unique<BleTransport>(
            central, radioId, QStringLiteral("Durazodaze_c3d4"), [this](const QString& line) { log.append(line); },
            timings);
        // Connected before connect() is called, so nothing that arrives during connecting is
        // missed.
        QObject::connect(transport.get(), &Transport::fromRadio, [this](const QByteArray& f) { frames.append(f); });
        QObject::connect(transport.get(), &Transport::logs, [this](const NodeLogChunk& c) { chunks.push_back(c); });
    }

    // Returns an empty string on success. A test that needs the transport before connecting calls
    // makeTransport() first, and that one is kept. EXPECT is used because ASSERT cannot leave a
    // function that returns a value.
    QString connectResult() {
        if (!transport) makeTransport();
        const QFuture<void> connected = transport->connect();
        EXPECT_TRUE(waitForFuture(connected));
        return futureErrorText(connected);
    }

    std::shared_ptr<FakeBleCentral> central;
    std::unique_ptr<BleTransport> transport;
    QStringList log;
    QList<QByteArray> frames;
    std::vector<NodeLogChunk> chunks;
};

}  // namespace

TEST_F(BleTransportTest, ConnectSubscribesAndReadsNothingYet) {
    FakeBleCentral::Device& d = radio();
    makeTransport();
    EXPECT_EQ(transport->description(), QStringLiteral("BLE Durazodaze_c3d4 (AA:BB:CC:DD:EE:FF)"));
    EXPECT_EQ(transport->kind(), EndpointKind::ble);
    ASSERT_EQ(connectResult(), QString());
    EXPECT_EQ(log, QStringList({QStringLiteral("BLE: подключение…"), QStringLiteral("BLE: подключено, поиск сервисов…"),
                                QStringLiteral("BLE: MTU 512"), QStringLiteral("BLE: подписка на logRadio")}));
    EXPECT_EQ(central->lastRequestedMtu(), 512);
    EXPECT_TRUE(d.notifying.contains(BleTransport::fromNumberUuid));
    EXPECT_TRUE(d.notifying.contains(BleTransport::logRecordUuid));
    // Connecting only subscribes; the first read waits for a notification or a send.
    EXPECT_EQ(d.readCount, 0);
    EXPECT_TRUE(transport->hasLogRadio());
    EXPECT_FALSE(transport->isClosed());
}

TEST_F(BleTransportTest, OneNotificationReadsEveryWaitingFrame) {
    FakeBleCentral::Device& d = radio();
    ASSERT_EQ(connectResult(), QString());
    central->queueFromRadio(radioId, {"a", "b", "c"});
    ASSERT_TRUE(waitUntil([&d] { return d.emptyReadCount == 1; }));
    drainEvents();
    EXPECT_EQ(frames, QList<QByteArray>({"a", "b", "c"}));
    // Three frames take four reads, as only the empty one tells the loop that nothing is left.
    EXPECT_EQ(d.readCount, 4);
}

TEST_F(BleTransportTest, NotificationDuringALoopAddsOnePass) {
    FakeBleCentral::Device& d = radio();
    ASSERT_EQ(connectResult(), QString());
    d.onRead = [this, &d] {
        // Limited to one point in the count, otherwise every pass would ask for another and the
        // loop would not end.
        if (d.readCount == 1) {
            // Two triggers while the loop runs fold into one extra pass; no read overlaps.
            central->notifyFromNumber(radioId);
            central->notifyFromNumber(radioId);
        }
    };
    central->queueFromRadio(radioId, {"a"});
    // One empty read ends the first pass and one ends the extra pass. Without folding, the two
    // triggers would give three empty reads and four reads in total.
    ASSERT_TRUE(waitUntil([&d] { return d.emptyReadCount == 2; }));
    // Leaves time for a surplus pass to show up in the count.
    drainEvents(20);
    EXPECT_EQ(frames, QList<QByteArray>({"a"}));
    EXPECT_EQ(d.readCount, 3);  // the frame, the empty read, then one more pass
}

TEST_F(BleTransportTest, SendWritesToRadioThenReads) {
    FakeBleCentral::Device& d = radio();
    ASSERT_EQ(connectResult(), QString());
    // The answer is put in the queue without a notification, so it can arrive only because send()
    // starts a read itself.
    d.onWrite = [this](const QByteArray&) { central->device(radioId).fromRadio.append("answer"); };
    const QFuture<void> sent = transport->send(QByteArray::fromHex("18ac9e04"));
    ASSERT_TRUE(waitForFuture(sent));
    EXPECT_EQ(futureErrorText(sent), QString());
    EXPECT_EQ(d.written, QList<QByteArray>({QByteArray::fromHex("18ac9e04")}));
    ASSERT_TRUE(waitUntil([this] { return !frames.isEmpty(); }));
    EXPECT_EQ(frames, QList<QByteArray>({"answer"}));

    // One byte over the limit. The frame is refused before it reaches the device, which is why
    // `written` still holds one entry.
    const QFuture<void> oversize = transport->send(QByteArray(513, 'x'));
    ASSERT_TRUE(waitForFuture(oversize));
    EXPECT_EQ(futureErrorText(oversize), QStringLiteral("кадр слишком длинный: 513 байт (не больше 512)"));
    EXPECT_EQ(d.written.size(), 1);

    d.writeError = QStringLiteral("GATT write failed");
    const QFuture<void> failed = transport->send(QByteArray("x"));
    ASSERT_TRUE(waitForFuture(failed));
    EXPECT_EQ(futureErrorText(failed), QStringLiteral("GATT write failed"));
}

TEST_F(BleTransportTest, DiscoveryIsRetriedUntilServicesAreReady) {
    FakeBleCentral::Device& d = radio();
    d.discoveryFailures = 2;
    ASSERT_EQ(connectResult(), QString());
    EXPECT_EQ(d.discoveryCount, 3);
    // The first two log lines report connecting and connected, so the retries stand at 2 and 3 and
    // the MTU line follows at 4.
    EXPECT_EQ(log.mid(2, 2), QStringList({QStringLiteral("BLE: сервисы ещё не готовы (1/8), жду…"),
                                          QStringLiteral("BLE: сервисы ещё не готовы (2/8), жду…")}));
    EXPECT_EQ(log.value(4), QStringLiteral("BLE: MTU 512"));
}

TEST_F(BleTransportTest, DiscoveryGivesUpAfterEightAttempts) {
    FakeBleCentral::Device& d = radio();
    d.discoveryFailures = 100;
    EXPECT_EQ(connectResult(), QStringLiteral("службы ещё не найдены"));
    EXPECT_EQ(d.discoveryCount, 8);
    // Seven lines for eight attempts: the last failure is returned as the error instead of
    // announcing another wait.
    EXPECT_EQ(log.filter(QStringLiteral("ещё не готовы")).size(), 7);
}

TEST_F(BleTransportTest, UpperCaseUuidsAreFound) {
    FakeBleCentral::Device& d = radio(true, true);
    ASSERT_EQ(connectResult(), QString());
    central->queueFromRadio(radioId, {"x"});
    ASSERT_TRUE(waitUntil([this] { return !frames.isEmpty(); }));
    EXPECT_TRUE(transport->hasLogRadio());
    EXPECT_EQ(d.readCount >= 1, true);
}

TEST_F(BleTransportTest, LogRecordsArriveAsRecordsOnlyWhenTheRadioHasThem) {
    radio();
    ASSERT_EQ(connectResult(), QString());
    central->sendLogRecord(radioId, QByteArray::fromHex("0a026869"));
    // Checked without waiting, so the record must have been passed on by the time sendLogRecord()
    // returns.
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(std::get<NodeLogRecord>(chunks[0]).bytes.toHex(), QByteArray("0a026869"));
}

TEST_F(BleTransportTest, OldFirmwareWithoutLogCharacteristic) {
    FakeBleCentral::Device& d = radio(false);
    ASSERT_EQ(connectResult(), QString());
    EXPECT_EQ(log.last(), QStringLiteral("BLE: logRadio нет (старая прошивка) — лог только через FromRadio"));
    EXPECT_FALSE(transport->hasLogRadio());
    d.notifying.insert(BleTransport::logRecordUuid);  // even if the device sent some
    central->sendLogRecord(radioId, QByteArray("x"));
    EXPECT_TRUE(chunks.empty());
}

TEST_F(BleTransportTest, DeviceWithoutTheRadioServiceIsRefused) {
    central->addOtherDevice(radioId, QStringLiteral("Watch"));
    // Differs from the error for services not found yet: here discovery works, but the radio's
    // service is not among the results.
    EXPECT_EQ(connectResult(), QStringLiteral("сервис Durazodaze не найден"));
}

TEST_F(BleTransportTest, ConnectTimeOutIsATimeoutError) {
    radio().connectHangs = true;
    makeTransport();
    const QFuture<void> connected = transport->connect();
    ASSERT_TRUE(waitForFuture(connected));
    // Takes the error itself and not just its text, because callers can tell a timeout from other
    // failures by isTimeout().
    const auto error = futureError(connected);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isTimeout());
    EXPECT_EQ(error->message(), QStringLiteral("BLE: нет соединения за 0.1 с"));
}

TEST_F(BleTransportTest, RefusedMtuIsLoggedAndConnectGoesOn) {
    // The larger MTU is optional, so a refusal is logged and does not fail the connect.
    radio().mtuError = QStringLiteral("not supported");
    ASSERT_EQ(connectResult(), QString());
    EXPECT_TRUE(log.contains(QStringLiteral("BLE: MTU не изменён (not supported)")));
}

TEST_F(BleTransportTest, ReadErrorEndsTheLoopUntilTheNextTrigger) {
    FakeBleCentral::Device& d = radio();
    ASSERT_EQ(connectResult(), QString());
    d.readError = QStringLiteral("read failed");
    central->queueFromRadio(radioId, {"a"});
    // last() needs a non-empty list, which holds because connecting has already logged lines.
    ASSERT_TRUE(waitUntil([this] { return log.last().startsWith(QStringLiteral("BLE: ошибка чтения")); }));
    EXPECT_EQ(log.last(), QStringLiteral("BLE: ошибка чтения fromRadio: read failed"));
    EXPECT_FALSE(transport->isClosed());

    d.readError.reset();
    // Only a notification, no new frame: "a" is still waiting in the device, so the failed read
    // has lost nothing.
    central->notifyFromNumber(radioId);
    ASSERT_TRUE(waitUntil([this] { return !frames.isEmpty(); }));
    EXPECT_EQ(frames, QList<QByteArray>({"a"}));
}

TEST_F(BleTransportTest, DroppedDeviceEndsTheLink) {
    radio();
    ASSERT_EQ(connectResult(), QString());
    central->dropConnection(radioId);
    ASSERT_TRUE(transport->isClosed());
    EXPECT_EQ(transport->closeReason(), QStringLiteral("BLE: соединение разорвано"));
}

TEST_F(BleTransportTest, CloseAfterTheEndStillUnsubscribesAndDisconnects) {
    FakeBleCentral::Device& d = radio();
    ASSERT_EQ(connectResult(), QString());
    central->dropConnection(radioId);
    ASSERT_TRUE(waitForFuture(transport->close()));
    // The first reason stays: close() does not replace the broken connection with a disconnect by
    // the user.
    EXPECT_EQ(transport->closeReason(), QStringLiteral("BLE: соединение разорвано"));
    EXPECT_EQ(d.disconnectCount, 1);

    // Notifications that still come in are not listened to any more.
    d.connected = true;
    d.notifying.insert(BleTransport::fromNumberUuid);
    d.fromRadio.append("late");
    central->notifyFromNumber(radioId);
    drainEvents(20);
    EXPECT_EQ(d.readCount, 0);
}

TEST_F(BleTransportTest, CloseDuringConnectAbortsItAndDisconnects) {
    FakeBleCentral::Device& d = radio();
    d.connectHangs = true;
    makeTransport();
    const QFuture<void> connected = transport->connect();
    // Called while the connect hangs. Both futures must finish, and the connect must fail with the
    // user's disconnect, not with the timeout it would otherwise run into.
    const QFuture<void> closing = transport->close();
    ASSERT_TRUE(waitForFuture(connected));
    EXPECT_EQ(futureErrorText(connected), QStringLiteral("отключено пользователем"));
    ASSERT_TRUE(waitForFuture(closing));
    EXPECT_EQ(transport->closeReason(), QStringLiteral("отключено пользователем"));
    // The device is told to disconnect even though the connection was never made, as the attempt
    // is still open on its side.
    EXPECT_EQ(d.disconnectCount, 1);
}
