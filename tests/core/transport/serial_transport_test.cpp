/*
 * Checks the serial transport over a fake link, then the real link and the port listing as far as
 * they go without hardware. The fixture builds a transport whose factory hands each new fake link
 * to the test, which then feeds bytes in, inspects writes or injects errors. Frames and text
 * coming out are recorded in two separate lists. Faults that must hit the opening phase are set
 * through a hook before connecting, because the link is created and opened inside that call.
 * Separate table-driven cases cover how a port's title and subtitle are chosen.
 */
#include "core/transport/serial_transport.h"
#include "core/transport/desktop_serial_link.h"
#include "core/transport/serial_ports.h"

#include "core/transport/fakes/fake_serial_link.h"
#include "core/transport/fakes/future_wait.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <memory>
#include <vector>

namespace {

class SerialTransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        transport = std::make_unique<SerialTransport>(
            SerialPortInfo{QStringLiteral("COM3"), QStringLiteral("CP2102 USB to UART"), QStringLiteral("COM3")},
            FakeSerialLink::factory([this](FakeSerialLink* made) {
                // The factory runs during connect(), not here, so link stays null until a test
                // connects. The hook is called before the link is handed back, early enough to
                // affect the open itself.
                link = made;
                if (configure) configure(made);
            }));
        QObject::connect(transport.get(), &Transport::fromRadio, [this](const QByteArray& f) { frames.push_back(f); });
        // std::get throws on any other alternative of the chunk, so these tests expect nothing but
        // text chunks.
        QObject::connect(transport.get(), &Transport::logs,
                         [this](const NodeLogChunk& c) { texts.push_back(std::get<NodeLogText>(c).text); });
    }

    // An ASSERT in a helper leaves only the helper: the calling test goes on after a failure here.
    void connectOk() {
        const QFuture<void> connected = transport->connect();
        ASSERT_TRUE(waitForFuture(connected));
        ASSERT_EQ(futureErrorText(connected), QString());
        ASSERT_TRUE(link);
    }

    // Must be set before connect(); it may stay empty, in which case the fake keeps its default
    // behaviour.
    std::function<void(FakeSerialLink*)> configure;
    std::unique_ptr<SerialTransport> transport;
    // A QPointer turns null when the link object is destroyed, which is how tests see that the
    // transport has let go of it.
    QPointer<FakeSerialLink> link;
    std::vector<QByteArray> frames;
    std::vector<QString> texts;
};

}  // namespace

TEST_F(SerialTransportTest, OpensAtFullSpeedAndWakesTheRadioBeforeAnyFrame) {
    EXPECT_EQ(transport->description(), QStringLiteral("Serial CP2102 USB to UART (COM3)"));
    EXPECT_EQ(transport->kind(), EndpointKind::serial);
    connectOk();
    EXPECT_EQ(link->portName(), QStringLiteral("COM3"));
    EXPECT_EQ(link->baudRate(), 115200);
    // Connecting alone produces exactly one write, the 32-byte preamble. It holds no 0x94, so no
    // part of it can look like the 94c3 start of a frame.
    ASSERT_EQ(link->writes().size(), 1);
    EXPECT_EQ(link->writes()[0], QByteArray(32, char(0xC3)));

    const QFuture<void> sent = transport->send(QByteArray::fromHex("1801"));
    ASSERT_TRUE(waitForFuture(sent));
    EXPECT_EQ(futureErrorText(sent), QString());
    ASSERT_EQ(link->writes().size(), 2);
    // Marker 94c3, length 0002, then the payload 1801. The count of two above also shows that
    // header and payload go out in a single write.
    EXPECT_EQ(link->writes()[1].toHex(), QByteArray("94c300021801"));
}

TEST_F(SerialTransportTest, BootTextThenFramesArriveInOrder) {
    connectOk();
    link->feed(QByteArray("INFO  | Booting\r\n"));
    // This read ends right after a header announcing two bytes, so nothing can be delivered yet.
    // The next read brings 0a0b to complete the frame, and the remaining "ok" becomes text.
    link->feed(QByteArray::fromHex("94c30002"));
    link->feed(QByteArray::fromHex("0a0b") + QByteArray("ok"));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], QStringLiteral("INFO  | Booting\r\n"));
    EXPECT_EQ(texts[1], QStringLiteral("ok"));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].toHex(), QByteArray("0a0b"));
}

TEST_F(SerialTransportTest, OpenFailureFailsConnectAndReleasesTheLink) {
    configure = [](FakeSerialLink* l) { l->openError = QStringLiteral("Device or resource busy"); };
    const QFuture<void> connected = transport->connect();
    ASSERT_TRUE(waitForFuture(connected));
    EXPECT_EQ(futureErrorText(connected), QStringLiteral("не удалось открыть COM3: Device or resource busy"));
    // A failed connect is reported through its own future only; the transport does not count as
    // closed.
    EXPECT_FALSE(transport->isClosed());
    // The link object is still to be destroyed by the event loop, so events must run before the
    // pointer is checked.
    drainEvents();
    EXPECT_FALSE(link);  // the failed link is dropped
    const QFuture<void> sent = transport->send(QByteArray("x"));
    ASSERT_TRUE(waitForFuture(sent));
    EXPECT_EQ(futureErrorText(sent), QStringLiteral("порт не открыт"));
}

TEST_F(SerialTransportTest, FailedPreambleFailsConnect) {
    // The port opens normally here and the first write, the preamble, fails. The write error
    // reaches the caller of connect() unchanged, without the "не удалось открыть" prefix an open
    // error gets.
    configure = [](FakeSerialLink* l) { l->writeError = QStringLiteral("запись в порт не удалась"); };
    const QFuture<void> connected = transport->connect();
    ASSERT_TRUE(waitForFuture(connected));
    EXPECT_EQ(futureErrorText(connected), QStringLiteral("запись в порт не удалась"));
    // The session closes a transport after a failed connect; that releases the open port.
    ASSERT_TRUE(waitForFuture(transport->close()));
    EXPECT_EQ(transport->closeReason(), QStringLiteral("закрыто"));
    // The object outlives the close for now, which lets the test look at the port's state.
    ASSERT_TRUE(link);
    EXPECT_FALSE(link->isOpen());
}

// One way for the reader to end: the name becomes the test's suffix, end acts on the connected
// fake, and reason is the exact close reason expected.
struct SerialEndCase {
    const char* name;
    std::function<void(FakeSerialLink*)> end;
    QString reason;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the fixture's own.
class SerialTransportEnds : public SerialTransportTest, public ::testing::WithParamInterface<SerialEndCase> {};

TEST_P(SerialTransportEnds, EndOfTheReaderClosesWithItsReason) {
    connectOk();
    GetParam().end(link.data());
    // Checked without running the event loop, so the transport has to close within the very call
    // that ends the reader.
    ASSERT_TRUE(transport->isClosed());
    EXPECT_EQ(transport->closeReason(), GetParam().reason);
    // The transport closes the port itself even though the reader has already ended, and does so
    // once.
    EXPECT_EQ(link->closeCount(), 1);
    EXPECT_FALSE(link->isOpen());

    // Later ends and a user close change nothing.
    ASSERT_TRUE(waitForFuture(transport->close()));
    EXPECT_EQ(transport->closeReason(), GetParam().reason);
    const QFuture<void> sent = transport->send(QByteArray("x"));
    ASSERT_TRUE(waitForFuture(sent));
    EXPECT_EQ(futureErrorText(sent), QStringLiteral("порт не открыт"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SerialTransportEnds,
    ::testing::Values(SerialEndCase{"ReaderError",
                                    [](FakeSerialLink* l) { l->failReader(QStringLiteral("Input/output error")); },
                                    QStringLiteral("ошибка порта: Input/output error")},
                      SerialEndCase{"CablePulled", [](FakeSerialLink* l) { l->endData(); },
                                    QStringLiteral("порт закрыт (кабель отключён?)")}),
    [](const ::testing::TestParamInfo<SerialEndCase>& info) { return std::string(info.param.name); });

TEST_F(SerialTransportTest, CloseTwiceKeepsTheFirstReasonAndClosesThePortOnce) {
    connectOk();
    // A second weak pointer to the same object, so watching it does not keep the link alive.
    QPointer<FakeSerialLink> held = link;
    ASSERT_TRUE(waitForFuture(transport->close()));
    ASSERT_TRUE(waitForFuture(transport->close()));
    EXPECT_EQ(transport->closeReason(), QStringLiteral("закрыто"));
    // The released link object is deleted once its port is closed.
    EXPECT_TRUE(waitUntil([&held] { return held.isNull(); }));
}

TEST_F(SerialTransportTest, SendRefusesOversizeAndReportsWriteErrors) {
    connectOk();
    const QFuture<void> oversize = transport->send(QByteArray(600, 'x'));
    ASSERT_TRUE(waitForFuture(oversize));
    EXPECT_EQ(futureErrorText(oversize), QStringLiteral("кадр слишком длинный: 600 байт (не больше 512)"));
    EXPECT_EQ(link->writes().size(), 1);  // only the preamble

    // Set only after connecting: the preamble uses the same write path, and an earlier error would
    // have failed connect() instead. That this send reaches the link at all shows the oversize
    // refusal left the transport usable.
    link->writeError = QStringLiteral("запись в порт не удалась");
    const QFuture<void> failed = transport->send(QByteArray("x"));
    ASSERT_TRUE(waitForFuture(failed));
    EXPECT_EQ(futureErrorText(failed), QStringLiteral("запись в порт не удалась"));
}

TEST_F(SerialTransportTest, CloseWhileOpeningGivesUpThePort) {
    configure = [](FakeSerialLink* l) { l->holdOpen = true; };
    const QFuture<void> connected = transport->connect();
    // holdOpen leaves the open unanswered, so connect() is still pending here while the link
    // already exists.
    ASSERT_TRUE(link);
    ASSERT_TRUE(link->openPending());
    QPointer<FakeSerialLink> held = link;
    const QFuture<void> closing = transport->close();
    // Nobody completes the held open, so close() has to finish the pending connect, and it does so
    // with the close reason as the error.
    ASSERT_TRUE(waitForFuture(connected));
    EXPECT_EQ(futureErrorText(connected), QStringLiteral("закрыто"));
    ASSERT_TRUE(waitForFuture(closing));
    // The link may already have been destroyed while the futures were awaited, so its state is
    // checked only if it is still there.
    if (held) {
        EXPECT_FALSE(held->isOpen());
        EXPECT_EQ(held->closeCount(), 1);
    }
    EXPECT_TRUE(waitUntil([&held] { return held.isNull(); }));
}

// Raw port texts going in and the two display lines coming out; nullopt stands for a text the
// system did not supply.
struct PortTextCase {
    const char* name;
    std::optional<QByteArray> product;
    std::optional<QByteArray> description;
    std::optional<QByteArray> manufacturer;
    QString title;
    QString subtitle;
};

class SerialPortInfoCases : public ::testing::TestWithParam<PortTextCase> {};

TEST_P(SerialPortInfoCases, TitleAndSubtitle) {
    const PortTextCase& c = GetParam();
    const SerialPortInfo info = SerialPortInfo::fromPortTexts("COM5", c.product, c.description, c.manufacturer);
    EXPECT_EQ(info.name, QStringLiteral("COM5"));
    EXPECT_EQ(info.title, c.title);
    EXPECT_EQ(info.subtitle, c.subtitle);
}

// The title is the product, else the description, else the port name; the subtitle is the port
// name, followed by " · " and the manufacturer if there is one. An empty product is passed over
// like a missing one: "" with description "Serial" gives the title "Serial".
INSTANTIATE_TEST_SUITE_P(
    Cases, SerialPortInfoCases,
    ::testing::Values(PortTextCase{"ProductAndManufacturer", "CP2102N USB to UART", "Silicon Labs CP210x (COM5)",
                                   "Silicon Labs", QStringLiteral("CP2102N USB to UART"),
                                   QStringLiteral("COM5 · Silicon Labs")},
                      PortTextCase{"DescriptionWhenNoProduct", std::nullopt, "USB-SERIAL CH340 (COM5)", std::nullopt,
                                   QStringLiteral("USB-SERIAL CH340 (COM5)"), QStringLiteral("COM5")},
                      PortTextCase{"EmptyProductCountsAsMissing", QByteArray(""), "Serial", std::nullopt,
                                   QStringLiteral("Serial"), QStringLiteral("COM5")},
                      PortTextCase{"NameWhenNothingElse", std::nullopt, std::nullopt, std::nullopt,
                                   QStringLiteral("COM5"), QStringLiteral("COM5")},
                      // "Устройство (COM5)" in Windows-1251: not valid UTF-8.
                      PortTextCase{"Windows1251Description", std::nullopt,
                                   QByteArray::fromHex("d3f1f2f0eee9f1f2e2ee2028434f4d3529"), std::nullopt,
                                   QStringLiteral("Устройство (COM5)"), QStringLiteral("COM5")},
                      PortTextCase{"Utf8Texts", "Радио", std::nullopt, "Завод", QStringLiteral("Радио"),
                                   QStringLiteral("COM5 · Завод")}),
    [](const ::testing::TestParamInfo<PortTextCase>& info) { return std::string(info.param.name); });

// The real libserialport path, as far as a machine without serial hardware allows.
TEST(DesktopSerialLinkTest, MissingPortFailsCleanly) {
    DesktopSerialLink link;
    const QFuture<void> opened = link.open(QStringLiteral("/dev/ttyNOPE"), 115200);
    ASSERT_TRUE(waitForFuture(opened));
    // The library cannot look the name up: its own error, with nothing in front ("порт не найден").
    EXPECT_FALSE(futureErrorText(opened).isEmpty());
    // That prefix belongs to a port that was found but would not open; a failed lookup must stay
    // distinguishable from it.
    EXPECT_FALSE(futureErrorText(opened).startsWith(QStringLiteral("не удалось открыть")))
        << futureErrorText(opened).toStdString();
    const QFuture<void> written = link.write(QByteArray("x"));
    ASSERT_TRUE(waitForFuture(written));
    EXPECT_EQ(futureErrorText(written), QStringLiteral("порт закрыт"));
    // Closing a link that never opened must still finish.
    ASSERT_TRUE(waitForFuture(link.close()));
}

TEST(DesktopSerialLinkTest, TransportOverAMissingPortFailsToConnect) {
    SerialTransport transport(SerialPortInfo{QStringLiteral("/dev/ttyNOPE"), QString(), QString()});
    // With an empty title the spaces on both sides of it remain, hence two before the bracket.
    EXPECT_EQ(transport.description(), QStringLiteral("Serial  (/dev/ttyNOPE)"));
    const QFuture<void> connected = transport.connect();
    ASSERT_TRUE(waitForFuture(connected));
    EXPECT_FALSE(futureErrorText(connected).isEmpty());
    EXPECT_FALSE(futureErrorText(connected).startsWith(QStringLiteral("не удалось открыть")))
        << futureErrorText(connected).toStdString();
    EXPECT_FALSE(transport.isClosed());
}

TEST(SerialPortsTest, ListingCompletes) {
    const QFuture<QList<SerialPortInfo>> listed = listSerialPorts();
    ASSERT_TRUE(waitForFuture(listed));
    ASSERT_EQ(futureErrorText(listed), QString());
    // A machine without ports gives an empty list, which passes without entering the loop.
    for (const SerialPortInfo& port : listed.result()) {
        EXPECT_FALSE(port.name.isEmpty());
        EXPECT_FALSE(port.title.isEmpty());
        EXPECT_TRUE(port.subtitle.startsWith(port.name));
    }
}
