// The broker link over Paho against a private mosquitto: settings of the connection, TLS checks,
// refusals, traffic both ways and lost connections.
#include "mqtt/mqtt_client_link.h"

#include "mqtt_broker.h"
#include "mqtt_test_support.h"
#include "scripted_broker.h"
#include "scripted_web_socket_broker.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

MqttProxyConfig target(const QString& host, quint16 port, bool tls = false, bool webSocket = false) {
    MqttProxyConfig config;
    config.host = host;
    config.port = port;
    config.tls = tls;
    config.webSocket = webSocket;
    config.topics = {QStringLiteral("msh/2/e/LongFast/+"), QStringLiteral("msh/2/e/PKI/+")};
    return config;
}

MqttProxyConfig plain(const MqttBroker& broker) { return target(QStringLiteral("127.0.0.1"), broker.port()); }

MqttClientLink::Options trusting(const MqttBroker& broker) {
    MqttClientLink::Options options;
    options.caFile = broker.caFile();
    return options;
}

TEST(MqttClientLink, ClientIdCarriesTheOwnNodeAndFreshRandomDigits) {
    const QRegularExpression form(QStringLiteral("^TarvoltMeshMqttProxy-([0-9a-f]{8}|unknown)-[0-9a-f]{8}$"));
    const QString first = MqttClientLink::clientId(0x00ABCDEFu);
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(first.startsWith(QStringLiteral("TarvoltMeshMqttProxy-00abcdef-")));
    EXPECT_TRUE(MqttClientLink::clientId(std::nullopt).startsWith(QStringLiteral("TarvoltMeshMqttProxy-unknown-")));
    QSet<QString> ids;
    for (int i = 0; i < 20; ++i) ids.insert(MqttClientLink::clientId(1));
    EXPECT_GT(ids.size(), 18);
}

TEST(MqttClientLink, ServerUriPutsThePortBeforeAWebSocketPath) {
    EXPECT_EQ(MqttClientLink::serverUri(target(QStringLiteral("h"), 1883)), QStringLiteral("tcp://h:1883"));
    EXPECT_EQ(MqttClientLink::serverUri(target(QStringLiteral("h"), 8883, true)), QStringLiteral("ssl://h:8883"));
    EXPECT_EQ(MqttClientLink::serverUri(target(QStringLiteral("wss://h/a/b"), 443, true, true)),
              QStringLiteral("wss://h:443/a/b"));
    EXPECT_EQ(MqttClientLink::serverUri(target(QStringLiteral("ws://h"), 80, false, true)),
              QStringLiteral("ws://h:80"));
}

TEST(MqttClientLink, ConnectsWithMqtt311CleanSessionKeepAlive60AndSubscribesAtQos1) {
    MqttBroker broker;
    START_BROKER(broker);
    MqttClientLink link;
    const QString id = MqttClientLink::clientId(0xA1B2C3D4);
    const Outcome connected = outcomeOf(link.connect(plain(broker), id));
    ASSERT_TRUE(connected.succeeded) << connected.text().toStdString();
    EXPECT_TRUE(link.isConnected());
    ASSERT_TRUE(outcomeOf(link.subscribe(plain(broker).topics)).succeeded);

    const auto clients = broker.connectedClients();
    ASSERT_EQ(clients.size(), 1);
    EXPECT_EQ(clients.at(0).first, id);
    // Protocol level 4 (3.1.1), clean session, keep-alive 60 s, no user name.
    EXPECT_EQ(clients.at(0).second, QStringLiteral("p2, c1, k60"));
    EXPECT_TRUE(broker.log().contains(QStringLiteral("No will message specified.")));
    EXPECT_EQ(broker.subscriptionsOf(id),
              QStringList({QStringLiteral("msh/2/e/LongFast/+ (QoS 1)"), QStringLiteral("msh/2/e/PKI/+ (QoS 1)")}));
}

TEST(MqttClientLink, CredentialsAreSentOnlyWithAUserName) {
    MqttBroker broker(MqttBroker::Config::account(QStringLiteral("alice"), QStringLiteral("wonder")));
    START_BROKER(broker);
    MqttClientLink link;
    MqttProxyConfig config = plain(broker);

    const Outcome anonymous = outcomeOf(link.connect(config, MqttClientLink::clientId(1)));
    ASSERT_TRUE(anonymous.rejected) << anonymous.text().toStdString();
    EXPECT_EQ(anonymous.rejected->message(), QStringLiteral("MQTT: соединение отклонено (проверьте учетные данные)"));
    EXPECT_TRUE(anonymous.rejected->fatal());

    config.username = QStringLiteral("alice");
    config.password = QStringLiteral("wrong");
    const Outcome wrong = outcomeOf(link.connect(config, MqttClientLink::clientId(1)));
    ASSERT_TRUE(wrong.rejected) << wrong.text().toStdString();
    EXPECT_TRUE(wrong.rejected->fatal());

    config.password = QStringLiteral("wonder");
    const Outcome right = outcomeOf(link.connect(config, MqttClientLink::clientId(1)));
    EXPECT_TRUE(right.succeeded) << right.text().toStdString();
    EXPECT_TRUE(broker.connectedClients().last().second.endsWith(QStringLiteral("u'alice'")))
        << broker.connectedClients().last().second.toStdString();
    // The broker saw the password, the log never does.
    EXPECT_FALSE(broker.log().contains(QStringLiteral("wonder")));
}

// mosquitto refuses an identifier outside its allowed prefixes as "not authorised" (return code
// 5), so this real refusal reads as the credentials text and is fatal as well; the identifier
// refusal proper (code 2) comes from the scripted broker below.
TEST(MqttClientLink, AClientIdTheBrokerRefusesIsAFatalRefusal) {
    MqttBroker broker(MqttBroker::Config::refusingIdsWithout(QStringLiteral("SomeoneElse")));
    START_BROKER(broker);
    MqttClientLink link;
    const Outcome refused = outcomeOf(link.connect(plain(broker), MqttClientLink::clientId(1)));
    ASSERT_TRUE(refused.rejected) << refused.text().toStdString();
    EXPECT_TRUE(refused.rejected->fatal());
    EXPECT_TRUE(broker.log().contains(QStringLiteral("Sending CONNACK to 127.0.0.1 (0, 5)")));
}

struct RefusalCase {
    const char* name;
    std::optional<int> code;
    const char* message;
    bool fatal;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, GivesTheTextAndWhetherToRetry) {
    const RefusalCase& c = GetParam();
    ScriptedBroker broker(c.code);
    ASSERT_TRUE(broker.listen());
    MqttClientLink::Options options;
    options.connectTimeout = std::chrono::seconds(1);
    MqttClientLink link(options);
    const Outcome outcome =
        outcomeOf(link.connect(target(QStringLiteral("127.0.0.1"), broker.port()), MqttClientLink::clientId(1)));
    ASSERT_TRUE(outcome.rejected) << outcome.text().toStdString();
    EXPECT_EQ(outcome.rejected->message(), QString::fromUtf8(c.message));
    EXPECT_EQ(outcome.rejected->fatal(), c.fatal);
    EXPECT_EQ(broker.connects(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    MqttClientLink, RefusalTest,
    ::testing::Values(
        RefusalCase{"UnacceptableProtocol", 1, "MQTT: Соединение отклонено: Unacceptable Protocol version", false},
        RefusalCase{"IdentifierRejected", 2, "MQTT: Соединение отклонено: Invalid Id", true},
        RefusalCase{"ServerUnavailable", 3, "MQTT: Соединение отклонено: Invalid Server", false},
        RefusalCase{"BadUserNameOrPassword", 4, "MQTT: соединение отклонено (проверьте учетные данные)", true},
        RefusalCase{"NotAuthorized", 5, "MQTT: соединение отклонено (проверьте учетные данные)", true},
        RefusalCase{"NoAnswerInTime", std::nullopt, "Не удается подключиться к брокеру", false}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(MqttClientLink, NobodyListeningIsNoConnection) {
    quint16 port = 0;
    {
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        port = server.serverPort();
    }
    MqttClientLink link;
    // A port nobody listens on any more.
    const Outcome outcome =
        outcomeOf(link.connect(target(QStringLiteral("127.0.0.1"), port), MqttClientLink::clientId(1)));
    ASSERT_TRUE(outcome.rejected) << outcome.text().toStdString();
    EXPECT_EQ(outcome.rejected->message(), QStringLiteral("Не удается подключиться к брокеру"));
    EXPECT_FALSE(outcome.rejected->fatal());
}

class MqttClientLinkTls : public ::testing::Test {
protected:
    void SetUp() override { START_BROKER(broker); }
    MqttBroker broker{MqttBroker::Config::tlsAndWebSockets()};
};

TEST_F(MqttClientLinkTls, ATrustedCertificateForTheHostConnects) {
    MqttClientLink link(trusting(broker));
    const Outcome outcome = outcomeOf(
        link.connect(target(QStringLiteral("127.0.0.1"), broker.tlsPort(), true), MqttClientLink::clientId(1)));
    EXPECT_TRUE(outcome.succeeded) << outcome.text().toStdString();
    EXPECT_TRUE(outcomeOf(link.subscribe({QStringLiteral("a/+")})).succeeded);
}

TEST_F(MqttClientLinkTls, ACertificateOutsideTheSystemTrustStoreIsRefused) {
    MqttClientLink link;
    const Outcome outcome = outcomeOf(
        link.connect(target(QStringLiteral("127.0.0.1"), broker.tlsPort(), true), MqttClientLink::clientId(1)));
    ASSERT_TRUE(outcome.linkError) << outcome.text().toStdString();
    EXPECT_EQ(outcome.linkError->message(), QStringLiteral("TLS: certificate verify failed"));
    EXPECT_FALSE(link.isConnected());
    // The handshake failed before any MQTT packet: no client ever connected.
    EXPECT_TRUE(broker.connectedClients().isEmpty());
}

TEST_F(MqttClientLinkTls, ACertificateForAnotherHostIsRefused) {
    MqttClientLink link(trusting(broker));
    const Outcome outcome = outcomeOf(
        link.connect(target(QStringLiteral("127.0.0.1"), broker.wrongNamePort(), true), MqttClientLink::clientId(1)));
    EXPECT_FALSE(outcome.succeeded) << outcome.text().toStdString();
    ASSERT_TRUE(outcome.rejected) << outcome.text().toStdString();
    EXPECT_FALSE(outcome.rejected->fatal());
    EXPECT_TRUE(broker.connectedClients().isEmpty());
}

TEST_F(MqttClientLinkTls, WebSocketTargetsConnectWithAndWithoutTls) {
    MqttClientLink link(trusting(broker));
    Outcome outcome = outcomeOf(link.connect(
        target(QStringLiteral("ws://127.0.0.1/mqtt"), broker.wsPort(), false, true), MqttClientLink::clientId(1)));
    EXPECT_TRUE(outcome.succeeded) << outcome.text().toStdString();
    EXPECT_TRUE(outcomeOf(link.subscribe({QStringLiteral("a/+")})).succeeded);

    outcome = outcomeOf(link.connect(target(QStringLiteral("wss://127.0.0.1/mqtt"), broker.wssPort(), true, true),
                                     MqttClientLink::clientId(1)));
    EXPECT_TRUE(outcome.succeeded) << outcome.text().toStdString();

    // wss is checked like ssl.
    MqttClientLink untrusting;
    outcome = outcomeOf(untrusting.connect(target(QStringLiteral("wss://127.0.0.1/mqtt"), broker.wssPort(), true, true),
                                           MqttClientLink::clientId(1)));
    EXPECT_FALSE(outcome.succeeded) << outcome.text().toStdString();
    ASSERT_TRUE(outcome.linkError) << outcome.text().toStdString();
    EXPECT_EQ(outcome.linkError->message(), QStringLiteral("TLS: certificate verify failed"));
    EXPECT_EQ(broker.connectedClients().size(), 2);
}

// What a WebSocket broker is asked for: the address's path ("/mqtt" without one), the
// subprotocol "mqtt" and the broker's own site as the origin.
TEST(MqttClientLink, AWebSocketHandshakeAsksForTheMqttSubprotocolOnTheAddressPath) {
    struct Case {
        const char* host;
        const char* requestLine;
    };
    for (const Case& c :
         {Case{"ws://127.0.0.1", "GET /mqtt HTTP/1.1"}, Case{"ws://127.0.0.1/a/b", "GET /a/b HTTP/1.1"}}) {
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        MqttClientLink::Options options;
        options.connectTimeout = std::chrono::seconds(1);
        MqttClientLink link(options);
        const QFuture<void> connecting = link.connect(
            target(QString::fromUtf8(c.host), server.serverPort(), false, true), MqttClientLink::clientId(1));
        QTcpSocket* socket = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (socket = socket ? socket : server.nextPendingConnection()) != nullptr; }));
        QByteArray request;
        ASSERT_TRUE(waitUntil([&] {
            request += socket->readAll();
            return request.contains("\r\n\r\n");
        }));
        const QStringList lines = QString::fromLatin1(request).split(QStringLiteral("\r\n"));
        EXPECT_EQ(lines.first(), QString::fromUtf8(c.requestLine)) << request.toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("Sec-WebSocket-Protocol: mqtt"), Qt::CaseInsensitive))
            << request.toStdString();
        EXPECT_TRUE(
            lines.contains(QStringLiteral("Origin: http://127.0.0.1:%1").arg(server.serverPort()), Qt::CaseInsensitive))
            << request.toStdString();
        // No answer: no connection.
        socket->abort();
        const Outcome outcome = outcomeOf(connecting);
        EXPECT_TRUE(outcome.rejected) << outcome.text().toStdString();
    }
}

// A PUBLISH at QoS 0 on the topic "t" whose remaining length is `remaining` (at least 3).
QByteArray publishPacket(qint64 remaining) {
    QByteArray packet(1, '\x30');
    for (qint64 left = remaining;;) {
        const auto byte = char(left & 0x7F);
        left >>= 7;
        packet.append(left > 0 ? char(byte | 0x80) : byte);
        if (left == 0) break;
    }
    packet.append(QByteArray("\x00\x01t", 3));
    packet.append(QByteArray(remaining - 3, 'p'));
    return packet;
}

constexpr qint64 mebibyte = 1024 * 1024;

// Publications of 256 bytes each (payload 250) filling `bytes`; a last one of 257 for an odd
// count.
QByteArray smallPublications(qint64 bytes) {
    QByteArray message;
    while (bytes - message.size() >= 256 + 256 || bytes - message.size() == 256) message.append(publishPacket(253));
    if (bytes - message.size() == 257) message.append(publishPacket(254));
    return message;
}

struct WebSocketShape {
    const char* name;
    QByteArray (*message)();
    // The frames the broker cuts its message into.
    quint64 frameBytes;
    bool text;
    // Whether the link loses its connection, and how many publications it hands on (with a lost
    // connection: at most; what came in frames before the cut may pass).
    bool lost;
    int inbound;
};

void PrintTo(const WebSocketShape& shape, std::ostream* out) { *out << shape.name; }

class WebSocketShapeTest : public ::testing::TestWithParam<WebSocketShape> {};

// The packet limit of 1 MiB holds over a WebSocket whatever the frames, and a frame or message
// above twice the limit is not read either.
TEST_P(WebSocketShapeTest, IsCutOrPassedByTheLimits) {
    const WebSocketShape& shape = GetParam();
    ScriptedWebSocketBroker broker;
    ASSERT_TRUE(broker.listen());
    MqttClientLink link;
    const Outcome connected = outcomeOf(link.connect(
        target(QStringLiteral("ws://127.0.0.1/mqtt"), broker.port(), false, true), MqttClientLink::clientId(1)));
    ASSERT_TRUE(connected.succeeded) << connected.text().toStdString();
    QSignalSpy lost(&link, &MqttClientLink::lost);
    QSignalSpy oversized(&link, &MqttClientLink::oversized);
    QSignalSpy inbound(&link, &MqttClientLink::inbound);
    if (shape.text)
        broker.sendText(QStringLiteral("not mqtt"));
    else
        broker.send(shape.message(), shape.frameBytes);
    if (shape.lost) {
        ASSERT_TRUE(waitUntil([&] { return lost.size() == 1; }));
        EXPECT_EQ(oversized.size(), shape.text ? 0 : 1);
        drainEvents();
        EXPECT_LE(inbound.size(), shape.inbound);
        return;
    }
    // A publication too large for the radio is dropped as such, the connection stays.
    ASSERT_TRUE(waitUntil([&] { return inbound.size() + oversized.size() == std::max(shape.inbound, 1); }));
    drainEvents();
    EXPECT_EQ(lost.size(), 0);
    EXPECT_TRUE(link.isConnected());
    EXPECT_EQ(inbound.size(), shape.inbound);
}

INSTANTIATE_TEST_SUITE_P(
    MqttClientLink, WebSocketShapeTest,
    ::testing::Values(
        WebSocketShape{"LargestPacketInOneFrame", [] { return publishPacket(mebibyte); }, 4 * mebibyte, false, false,
                       0},
        WebSocketShape{"LongerPacketInOneFrame", [] { return publishPacket(mebibyte + 1); }, 4 * mebibyte, false, true,
                       0},
        WebSocketShape{"LongerPacketInSmallFrames", [] { return publishPacket(mebibyte + 1); }, 4096, false, true, 0},
        WebSocketShape{"FrameOfTwiceTheLimit", [] { return smallPublications(2 * mebibyte); }, 4 * mebibyte, false,
                       false, 8192},
        WebSocketShape{"LongerFrame", [] { return smallPublications(2 * mebibyte + 1); }, 4 * mebibyte, false, true, 0},
        WebSocketShape{"LongerMessageInSmallFrames", [] { return smallPublications(2 * mebibyte + 1); }, 64 * 1024,
                       false, true, 8191},
        WebSocketShape{"TextFrame", [] { return QByteArray(); }, 0, true, true, 0}),
    [](const ::testing::TestParamInfo<WebSocketShape>& info) { return std::string(info.param.name); });

class MqttClientLinkTraffic : public ::testing::Test {
protected:
    void SetUp() override {
        START_BROKER(broker);
        const Outcome connected = outcomeOf(link.connect(plain(broker), MqttClientLink::clientId(7)));
        ASSERT_TRUE(connected.succeeded) << connected.text().toStdString();
    }
    MqttBroker broker;
    MqttClientLink link;
};

TEST_F(MqttClientLinkTraffic, PublishesBytesExactlyWithTheRetainFlag) {
    auto live = broker.subscribe(QStringLiteral("up/#"));
    ASSERT_TRUE(live);
    const QByteArray binary("\x00\x01\xfe\xff\r\n", 6);
    link.publish(QStringLiteral("up/bin"), binary, true);
    link.publish(QStringLiteral("up/text"), QByteArray("привет"), false);
    ASSERT_TRUE(live->waitFor(2));
    EXPECT_EQ(live->records(),
              QStringList({QStringLiteral("0 up/bin ") + QString::fromLatin1(binary.toHex()),
                           QStringLiteral("0 up/text ") + QString::fromLatin1(QByteArray("привет").toHex())}));
    EXPECT_TRUE(broker.log().contains(QStringLiteral("(d0, q1, r1, m1, 'up/bin', ... (6 bytes))")));

    // The broker kept the retained one for later subscribers.
    auto late = broker.subscribe(QStringLiteral("up/#"));
    ASSERT_TRUE(late);
    ASSERT_TRUE(late->waitFor(1));
    EXPECT_EQ(late->records(), QStringList({QStringLiteral("1 up/bin ") + QString::fromLatin1(binary.toHex())}));
}

TEST_F(MqttClientLinkTraffic, DeliversPublicationsOfItsSubscriptions) {
    ASSERT_TRUE(broker.publish(QStringLiteral("down/kept"), QByteArray("old"), true));
    QSignalSpy inbound(&link, &MqttClientLink::inbound);
    ASSERT_TRUE(outcomeOf(link.subscribe({QStringLiteral("down/+")})).succeeded);
    ASSERT_TRUE(waitUntil([&] { return inbound.size() == 1; }));
    ASSERT_TRUE(broker.publish(QStringLiteral("down/new"), QByteArray("\x00\xff", 2)));
    ASSERT_TRUE(broker.publish(QStringLiteral("elsewhere"), QByteArray("x")));
    ASSERT_TRUE(waitUntil([&] { return inbound.size() == 2; }));
    drainEvents();
    ASSERT_EQ(inbound.size(), 2);
    EXPECT_EQ(inbound.at(0).at(0).value<MqttInbound>(),
              (MqttInbound{QByteArray("old"), true, QStringLiteral("down/kept")}));
    EXPECT_EQ(inbound.at(1).at(0).value<MqttInbound>(),
              (MqttInbound{QByteArray("\x00\xff", 2), false, QStringLiteral("down/new")}));
}

TEST_F(MqttClientLinkTraffic, ALostConnectionIsReportedOnceAndAnAskedCloseNever) {
    QSignalSpy lost(&link, &MqttClientLink::lost);
    broker.stop();
    ASSERT_TRUE(waitUntil([&] { return lost.size() == 1; }));
    EXPECT_FALSE(link.isConnected());
    // Nothing to publish to: no failure either.
    link.publish(QStringLiteral("x"), QByteArray("y"), false);

    ASSERT_TRUE(broker.start());
    ASSERT_TRUE(outcomeOf(link.connect(plain(broker), MqttClientLink::clientId(7))).succeeded);
    link.disconnect();
    ASSERT_TRUE(broker.waitForLog(QStringLiteral("Received DISCONNECT from")));
    drainEvents();
    EXPECT_EQ(lost.size(), 1);
}

TEST(MqttClientLink, AConnectionSupersededWhileOpeningIsClosedAndForgotten) {
    MqttBroker broker;
    START_BROKER(broker);
    ScriptedBroker silent(std::nullopt);
    ASSERT_TRUE(silent.listen());
    MqttClientLink link;
    QSignalSpy lost(&link, &MqttClientLink::lost);
    const QFuture<void> first =
        link.connect(target(QStringLiteral("127.0.0.1"), silent.port()), MqttClientLink::clientId(1));
    ASSERT_TRUE(waitUntil([&] { return silent.connects() == 1; }));
    const Outcome second = outcomeOf(link.connect(plain(broker), MqttClientLink::clientId(1)));
    ASSERT_TRUE(second.succeeded) << second.text().toStdString();
    // The first attempt never reports a connection, and its socket is gone.
    EXPECT_FALSE(outcomeOf(first, 2000).succeeded);
    EXPECT_TRUE(waitUntil([&] { return silent.openConnections() == 0; }));
    EXPECT_EQ(lost.size(), 0);
    EXPECT_TRUE(link.isConnected());
}

}  // namespace
