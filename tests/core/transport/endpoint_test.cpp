/*
 * Checks how an address text becomes a working transport. It covers splitting host and port, the
 * names of the endpoint kinds and the titles, then follows an Endpoint through toTarget() and
 * makeTransport() for TCP, serial and BLE. The TCP case connects to a real local socket, while the
 * serial and BLE cases get fakes through LinkBackends.
 */
#include "core/transport/endpoint.h"
#include "core/transport/ble_transport.h"
#include "core/transport/radio_target.h"
#include "core/transport/serial_transport.h"
#include "core/transport/tcp_transport.h"

#include "core/transport/fakes/fake_ble_central.h"
#include "core/transport/fakes/fake_serial_link.h"
#include "core/transport/fakes/future_wait.h"

#include <gtest/gtest.h>

#include <QTcpServer>

struct SplitCase {
    const char* text;
    const char* host;
    int port;
};

class SplitHostPortCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitHostPortCases, Splits) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(splitHostPort(QString::fromUtf8(c.text)), (HostPort{QString::fromUtf8(c.host), c.port})) << c.text;
}

// A missing or unreadable port falls back to 4403 and keeps the host. Brackets separate an IPv6
// address from its port, so "[fe80::1]:4404" gives fe80::1 and 4404, while the unbracketed
// "fe80::1" is taken whole as a host. With nothing before the colon, ":4404" also stays whole, but
// "[]:5" gives an empty host and port 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitHostPortCases,
    ::testing::Values(SplitCase{"  10.0.0.5 ", "10.0.0.5", 4403}, SplitCase{"10.0.0.5:4404", "10.0.0.5", 4404},
                      SplitCase{"radio.local:abc", "radio.local", 4403}, SplitCase{"radio.local:", "radio.local", 4403},
                      SplitCase{"[fe80::1]:4404", "fe80::1", 4404}, SplitCase{"[fe80::1]", "fe80::1", 4403},
                      SplitCase{"[fe80::1]x", "fe80::1", 4403}, SplitCase{"[fe80::1]:zz", "fe80::1", 4403},
                      SplitCase{"fe80::1", "fe80::1", 4403}, SplitCase{":4404", ":4404", 4403},
                      SplitCase{"[]:5", "", 5}, SplitCase{"", "", 4403}));

TEST(EndpointKindTest, NamesRoundTrip) {
    for (const EndpointKind kind : {EndpointKind::ble, EndpointKind::tcp, EndpointKind::serial})
        EXPECT_EQ(endpointKindFromName(endpointKindName(kind)), kind);
    EXPECT_EQ(endpointKindName(EndpointKind::serial), QStringLiteral("serial"));
    EXPECT_EQ(endpointKindText(EndpointKind::ble), QStringLiteral("EndpointKind.ble"));
    // An unknown name yields no value instead of falling back to one of the kinds.
    EXPECT_EQ(endpointKindFromName(QStringLiteral("usb")), std::nullopt);
}

TEST(EndpointTest, TitleUsesTheNameElseTheAddress) {
    EXPECT_EQ(Endpoint(EndpointKind::ble, QStringLiteral("AA:BB"), QStringLiteral("Radio")).title(),
              QStringLiteral("BLE Radio"));
    EXPECT_EQ(Endpoint(EndpointKind::tcp, QStringLiteral("192.168.1.20:4403")).title(),
              QStringLiteral("TCP 192.168.1.20:4403"));
    EXPECT_EQ(Endpoint(EndpointKind::serial, QStringLiteral("COM3")).title(), QStringLiteral("USB COM3"));
}

TEST(EndpointTest, TcpTargetMakesAFreshTransportPerAttempt) {
    const Endpoint endpoint(EndpointKind::tcp, QStringLiteral("[fe80::1]:4404"), QStringLiteral("Дача"));
    const RadioTarget target = endpoint.toTarget();
    EXPECT_EQ(target.title(), QStringLiteral("TCP Дача"));
    EXPECT_EQ(target.endpoint(), endpoint);
    // The empty argument stands for the log action; the BLE test below passes a real one.
    const auto first = target.makeTransport({});
    const auto second = target.makeTransport({});
    // Both transports must exist before they are compared, since the lines below dereference the
    // first.
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    auto* tcp = qobject_cast<TcpTransport*>(first.get());
    ASSERT_NE(tcp, nullptr);
    EXPECT_EQ(tcp->host(), QStringLiteral("fe80::1"));
    EXPECT_EQ(tcp->port(), 4404);
    // The description shows the host without the brackets of the original address.
    EXPECT_EQ(tcp->description(), QStringLiteral("TCP fe80::1:4404"));
}

TEST(EndpointTest, TcpTargetReachesALocalServer) {
    QTcpServer server;
    // Port 0 lets the system pick a free port, which serverPort() then reports, so the test does
    // not depend on a fixed port being unused.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const RadioTarget target =
        Endpoint(EndpointKind::tcp, QStringLiteral("127.0.0.1:%1").arg(server.serverPort())).toTarget();
    const auto transport = target.makeTransport({});
    const QFuture<void> connected = transport->connect();
    ASSERT_TRUE(waitForFuture(connected));
    EXPECT_EQ(futureErrorText(connected), QString());
    // The close is awaited while the server still exists, as locals are destroyed only at the end
    // of the test.
    ASSERT_TRUE(waitForFuture(transport->close()));
}

TEST(EndpointTest, SerialTargetUsesTheNameAsTitle) {
    // The fake link is created inside the transport, so the factory hands its address out here.
    // QPointer turns null if the link is destroyed, which the later ASSERT_TRUE detects.
    QPointer<FakeSerialLink> link;
    LinkBackends backends;
    backends.serialLinkFactory = FakeSerialLink::factory([&link](FakeSerialLink* made) { link = made; });

    const RadioTarget unnamed = Endpoint(EndpointKind::serial, QStringLiteral("COM3")).toTarget(backends);
    EXPECT_EQ(unnamed.title(), QStringLiteral("USB COM3"));
    // The two spaces are expected: the empty name still leaves its separators in the text.
    EXPECT_EQ(unnamed.makeTransport({})->description(), QStringLiteral("Serial  (COM3)"));

    const RadioTarget named =
        Endpoint(EndpointKind::serial, QStringLiteral("COM3"), QStringLiteral("CP2102")).toTarget(backends);
    const auto transport = named.makeTransport({});
    EXPECT_EQ(transport->description(), QStringLiteral("Serial CP2102 (COM3)"));
    const QFuture<void> connected = transport->connect();
    ASSERT_TRUE(waitForFuture(connected));
    EXPECT_EQ(futureErrorText(connected), QString());
    ASSERT_TRUE(link);
    EXPECT_EQ(link->portName(), QStringLiteral("COM3"));
    // The first write on the link must be 32 bytes of 0xC3; value(0) yields an empty array, and so
    // a plain failure, if nothing was written.
    EXPECT_EQ(link->writes().value(0), QByteArray(32, char(0xC3)));
}

TEST(EndpointTest, BleTargetPassesTheLogActionToItsTransport) {
    auto central = std::make_shared<FakeBleCentral>();
    central->addRadio(QStringLiteral("AA:BB:CC:DD:EE:FF"), QStringLiteral("Radio"));
    LinkBackends backends;
    backends.bleCentral = central;
    const RadioTarget target =
        Endpoint(EndpointKind::ble, QStringLiteral("AA:BB:CC:DD:EE:FF"), QStringLiteral("Radio")).toTarget(backends);
    EXPECT_EQ(target.title(), QStringLiteral("BLE Radio"));

    // Declared before the transport, so the list captured by reference outlives it.
    QStringList lines;
    const auto transport = target.makeTransport([&lines](const QString& line) { lines.append(line); });
    EXPECT_EQ(transport->description(), QStringLiteral("BLE Radio (AA:BB:CC:DD:EE:FF)"));
    EXPECT_EQ(transport->kind(), EndpointKind::ble);
    const QFuture<void> connected = transport->connect();
    ASSERT_TRUE(waitForFuture(connected));
    EXPECT_EQ(futureErrorText(connected), QString());
    EXPECT_EQ(lines.value(0), QStringLiteral("BLE: подключение…"));
}
