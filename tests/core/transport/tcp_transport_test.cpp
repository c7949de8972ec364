#include "core/transport/tcp_transport.h"

#include "core/transport/fakes/future_wait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A loopback server with one accepted peer and a recorder of what the transport hands on.
class TcpTransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        transport = std::make_unique<TcpTransport>(QStringLiteral("127.0.0.1"), server.serverPort());
        QObject::connect(transport.get(), &Transport::fromRadio, [this](const QByteArray& f) { frames.push_back(f); });
        QObject::connect(transport.get(), &Transport::logs, [this](const NodeLogChunk& c) {
            if (auto* text = std::get_if<NodeLogText>(&c)) texts.push_back(text->text);
        });
    }

    // Connects the transport and returns the server's side of the connection.
    QTcpSocket* connectPeer() {
        const QFuture<void> connected = transport->connect();
        EXPECT_TRUE(waitForFuture(connected));
        EXPECT_EQ(futureErrorText(connected), QString());
        EXPECT_TRUE(waitUntil([this] { return server.hasPendingConnections(); }));
        QTcpSocket* peer = server.nextPendingConnection();
        EXPECT_NE(peer, nullptr);
        return peer;
    }

    QTcpServer server;
    std::unique_ptr<TcpTransport> transport;
    std::vector<QByteArray> frames;
    std::vector<QString> texts;
};

}  // namespace

TEST_F(TcpTransportTest, DescriptionNamesHostAndPort) {
    EXPECT_EQ(transport->description(), QStringLiteral("TCP 127.0.0.1:%1").arg(server.serverPort()));
    EXPECT_EQ(TcpTransport(QStringLiteral("fe80::1"), 4403).description(), QStringLiteral("TCP fe80::1:4403"));
    // The host is text as given: a "%1" in it stays as it is, the port goes after it.
    EXPECT_EQ(TcpTransport(QStringLiteral("radio%1.lan"), 4403).description(), QStringLiteral("TCP radio%1.lan:4403"));
    EXPECT_EQ(TcpTransport(QStringLiteral("%2%1"), 80).description(), QStringLiteral("TCP %2%1:80"));
    EXPECT_EQ(transport->kind(), EndpointKind::tcp);
}

TEST_F(TcpTransportTest, DeliversFramesAndTextAndSendsFramedBytes) {
    QTcpSocket* peer = connectPeer();
    ASSERT_NE(peer, nullptr);

    // Debug text, a frame split over two writes, and text with a broken UTF-8 byte.
    peer->write(QByteArray("AB") + QByteArray::fromHex("94c30003aabb"));
    peer->flush();
    ASSERT_TRUE(waitUntil([this] { return !texts.empty(); }));
    peer->write(QByteArray::fromHex("cc") + QByteArray("x\xff"
                                                       "y"));
    peer->flush();
    ASSERT_TRUE(waitUntil([this] { return texts.size() >= 2; }));

    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].toHex(), QByteArray("aabbcc"));
    EXPECT_EQ(texts[0], QStringLiteral("AB"));
    EXPECT_EQ(texts[1], QStringLiteral("x\uFFFDy"));

    const QFuture<void> sent = transport->send(QByteArray::fromHex("3a00"));
    ASSERT_TRUE(waitForFuture(sent));
    EXPECT_EQ(futureErrorText(sent), QString());
    ASSERT_TRUE(waitUntil([peer] { return peer->bytesAvailable() >= 6; }));
    EXPECT_EQ(peer->readAll().toHex(), QByteArray("94c300023a00"));
    EXPECT_FALSE(transport->isClosed());
}

TEST_F(TcpTransportTest, PeerClosingEndsWithItsReasonAfterTheLastBytes) {
    QTcpSocket* peer = connectPeer();
    ASSERT_NE(peer, nullptr);
    peer->write(QByteArray::fromHex("94c3000107"));
    peer->disconnectFromHost();

    ASSERT_TRUE(waitForFuture(transport->closed()));
    EXPECT_EQ(transport->closed().result(), QStringLiteral("TCP: нода закрыла соединение"));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].toHex(), QByteArray("07"));

    // The first reason wins; closing later still releases the socket.
    ASSERT_TRUE(waitForFuture(transport->close()));
    EXPECT_EQ(transport->closeReason(), QStringLiteral("TCP: нода закрыла соединение"));
    const QFuture<void> afterEnd = transport->send(QByteArray("x"));
    ASSERT_TRUE(waitForFuture(afterEnd));
    EXPECT_FALSE(futureErrorText(afterEnd).isEmpty());
}

TEST_F(TcpTransportTest, PeerResetEndsTheLink) {
    QTcpSocket* peer = connectPeer();
    ASSERT_NE(peer, nullptr);
    // Close with a zero linger time: the kernel answers with a reset. The socket layer reports
    // a reset like an orderly end of the stream.
    const linger hard{1, 0};
    ASSERT_EQ(setsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard), 0);
    peer->abort();

    ASSERT_TRUE(waitForFuture(transport->closed()));
    EXPECT_EQ(transport->closed().result(), QStringLiteral("TCP: нода закрыла соединение"));
}

TEST_F(TcpTransportTest, CloseEndsWithUserReasonAndDisconnects) {
    QPointer<QTcpSocket> peer = connectPeer();
    ASSERT_TRUE(peer);

    const QFuture<void> closing = transport->close();
    ASSERT_TRUE(waitForFuture(closing));
    EXPECT_EQ(futureErrorText(closing), QString());
    EXPECT_EQ(transport->closeReason(), QStringLiteral("отключено пользователем"));
    ASSERT_TRUE(waitUntil([&peer] { return !peer || peer->state() == QAbstractSocket::UnconnectedState; }));

    // A listener attaching after the end still gets the reason; a second close changes nothing.
    QString late;
    whenFinished(transport->closed(), &server, [&late](QFuture<QString> f) { late = f.result(); });
    ASSERT_TRUE(waitForFuture(transport->close()));
    ASSERT_TRUE(waitUntil([&late] { return !late.isEmpty(); }));
    EXPECT_EQ(late, QStringLiteral("отключено пользователем"));
}

TEST_F(TcpTransportTest, RefusedPortFailsConnectAndLeavesClosedOpen) {
    const quint16 port = server.serverPort();
    server.close();
    TcpTransport refused(QStringLiteral("127.0.0.1"), port);
    const QFuture<void> connected = refused.connect();
    ASSERT_TRUE(waitForFuture(connected));
    EXPECT_FALSE(futureErrorText(connected).isEmpty());
    EXPECT_FALSE(futureError(connected)->isTimeout());
    EXPECT_FALSE(refused.isClosed());
    ASSERT_TRUE(waitForFuture(refused.close()));
    EXPECT_EQ(refused.closeReason(), QStringLiteral("отключено пользователем"));
}

TEST_F(TcpTransportTest, APortOutsideTheRangeIsRefusedBeforeAnyConnection) {
    for (const int port : {0, -1, 65536, 70000}) {
        TcpTransport transport(QStringLiteral("127.0.0.1"), port);
        const QFuture<void> connected = transport.connect();
        ASSERT_TRUE(waitForFuture(connected));
        EXPECT_EQ(futureErrorText(connected), QStringLiteral("TCP: неверный порт %1 (нужен от 1 до 65535)").arg(port));
    }
    EXPECT_FALSE(server.hasPendingConnections());
}

TEST_F(TcpTransportTest, SendRefusesOversizePayloadAndNeedsAConnection) {
    const QFuture<void> early = transport->send(QByteArray("x"));
    ASSERT_TRUE(waitForFuture(early));
    EXPECT_FALSE(futureErrorText(early).isEmpty());

    QTcpSocket* peer = connectPeer();
    ASSERT_NE(peer, nullptr);
    const QFuture<void> oversize = transport->send(QByteArray(513, 'x'));
    ASSERT_TRUE(waitForFuture(oversize));
    EXPECT_EQ(futureErrorText(oversize), QStringLiteral("кадр слишком длинный: 513 байт (не больше 512)"));

    const QFuture<void> largest = transport->send(QByteArray(512, 'y'));
    ASSERT_TRUE(waitForFuture(largest));
    EXPECT_EQ(futureErrorText(largest), QString());
    ASSERT_TRUE(waitUntil([peer] { return peer->bytesAvailable() >= 516; }));
    const QByteArray got = peer->readAll();
    EXPECT_EQ(got.size(), 516);  // the refused payload never reached the wire
    EXPECT_EQ(got.left(4).toHex(), QByteArray("94c30200"));
}

TEST_F(TcpTransportTest, CloseAbortsAConnectInProgress) {
    const QFuture<void> connected = transport->connect();
    const QFuture<void> closing = transport->close();
    ASSERT_TRUE(waitForFuture(connected));
    EXPECT_EQ(futureErrorText(connected), QStringLiteral("отключено пользователем"));
    ASSERT_TRUE(waitForFuture(closing));
    EXPECT_EQ(transport->closeReason(), QStringLiteral("отключено пользователем"));

    // Whatever reached the server must be a connection that is already gone.
    drainEvents();
    while (server.hasPendingConnections()) {
        QTcpSocket* peer = server.nextPendingConnection();
        EXPECT_TRUE(waitUntil([peer] { return peer->state() == QAbstractSocket::UnconnectedState; }));
    }
}

namespace {

// A listening socket whose accept queue is full, so a further connection attempt hangs.
class FullBacklogListener {
public:
    FullBacklogListener() {
        _listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(_listener, 0);
        socklen_t len = sizeof addr;
        ::getsockname(_listener, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        // Fill the queue: these connections complete and are never accepted.
        for (int i = 0; i < 4; ++i) {
            auto* filler = new QTcpSocket;
            filler->connectToHost(QHostAddress::LocalHost, port);
            _fillers.emplace_back(filler);
        }
        drainEvents(20);
    }
    ~FullBacklogListener() { ::close(_listener); }

    quint16 port = 0;

private:
    int _listener = -1;
    std::vector<std::unique_ptr<QTcpSocket>> _fillers;
};

}  // namespace

TEST(TcpTransportTimeoutTest, ConnectTimeOutIsATimeoutError) {
    FullBacklogListener listener;
    TcpTransport transport(QStringLiteral("127.0.0.1"), listener.port, 200ms);
    const QFuture<void> connected = transport.connect();
    ASSERT_TRUE(waitForFuture(connected));
    const auto error = futureError(connected);
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->isTimeout()) << error->message().toStdString();
    EXPECT_EQ(error->message(), QStringLiteral("TCP: нет соединения за 0.2 с"));
    EXPECT_FALSE(transport.isClosed());
}

TEST_F(TcpTransportTest, AFloodOfFramesIsHandedOnInBoundedTurnsLosingNone) {
    QTcpSocket* peer = connectPeer();
    ASSERT_NE(peer, nullptr);

    // 100 000 frames, each carrying its number, in one write.
    constexpr int count = 100000;
    QByteArray flood;
    for (int i = 0; i < count; ++i) flood.append(StreamFramer::frame(QByteArray::number(i)));
    // The first frame takes longer than a whole turn: what the event loop queued meanwhile must
    // get its turn before most of the read is handed on.
    std::optional<size_t> framesBeforeNextTurn;
    QObject::connect(transport.get(), &Transport::fromRadio, [this, &framesBeforeNextTurn] {
        if (frames.size() != 1) return;
        QMetaObject::invokeMethod(
            &server, [this, &framesBeforeNextTurn] { framesBeforeNextTurn = frames.size(); }, Qt::QueuedConnection);
        QElapsedTimer busy;
        busy.start();
        while (busy.nsecsElapsed() < std::chrono::nanoseconds(TcpTransport::readTurn * 2).count()) {
        }
    });
    peer->write(flood);
    peer->flush();

    ASSERT_TRUE(waitUntil([this] { return frames.size() >= size_t(count); }, 60000));
    ASSERT_TRUE(framesBeforeNextTurn.has_value());
    // At most the piece being cut (frames here are 5 bytes or more).
    EXPECT_LE(*framesBeforeNextTurn, size_t(TcpTransport::handPiece / 5));
    ASSERT_EQ(frames.size(), size_t(count));
    for (int i = 0; i < count; ++i) ASSERT_EQ(frames[size_t(i)], QByteArray::number(i)) << "frame " << i;
    EXPECT_TRUE(texts.empty());
}

TEST_F(TcpTransportTest, PausedReadingHandsOnNothingUntilResumed) {
    QTcpSocket* peer = connectPeer();
    ASSERT_NE(peer, nullptr);
    constexpr int count = 20000;
    QByteArray flood;
    for (int i = 0; i < count; ++i) flood.append(StreamFramer::frame(QByteArray::number(i)));

    // Paused from within the flood: the frames taken but not yet handed on wait too.
    QObject::connect(transport.get(), &Transport::fromRadio, [this] {
        if (frames.size() == 100) transport->setReadingPaused(true);
    });
    peer->write(flood);
    peer->flush();
    ASSERT_TRUE(waitUntil([this] { return frames.size() >= 100; }));
    drainEvents(50);
    // At most the rest of the piece being cut when the pause came.
    const size_t whilePaused = frames.size();
    EXPECT_LE(whilePaused, size_t(100 + TcpTransport::handPiece / 5));
    drainEvents(50);
    EXPECT_EQ(frames.size(), whilePaused);

    transport->setReadingPaused(false);
    ASSERT_TRUE(waitUntil([this] { return frames.size() >= size_t(count); }, 60000));
    ASSERT_EQ(frames.size(), size_t(count));
    for (int i = 0; i < count; ++i) ASSERT_EQ(frames[size_t(i)], QByteArray::number(i)) << "frame " << i;
}
