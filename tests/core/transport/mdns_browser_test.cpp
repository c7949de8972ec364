/*
 * Drives the mDNS browser over real loopback UDP sockets against a scripted responder, with time
 * taken from a counter that the test moves. The browser is given the responder's address and port
 * in place of the multicast group, so its queries arrive there, and replies go back to the port
 * they came from. Each test starts a browse, runs the event loop until services appear, then
 * checks resolution, withdrawal, expiry or stopping. The clock stands still during those waits and
 * moves only through advance.
 */
#include "core/transport/mdns_browser.h"
#include "core/transport/net_discovery.h"

#include "core/transport/fakes/future_wait.h"
#include "dns_response_builder.h"

#include <gtest/gtest.h>

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

const QString typeName = QStringLiteral("_durazodaze._tcp.local");
const QString instance = QStringLiteral("Radio One._durazodaze._tcp.local");

// A responder on a loopback port that answers the browser's queries through a test-given
// function, and records every question.
class FakeResponder {
public:
    // Port 0 lets the system pick a free port, which makeBrowser reads back through localPort().
    FakeResponder() {
        socket.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            // One readyRead can cover several datagrams, and Qt raises no further signal while one
            // is left unread, so the loop empties the socket.
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram datagram = socket.receiveDatagram();
                // Kept so that a test can later send announcements to the port the browser queries
                // from.
                lastSenderPort = quint16(datagram.senderPort());
                const auto query = DnsMessage::parse(datagram.data());
                if (!query || query->isResponse) continue;
                // A question is stored as its type number and name, so one for PTR reads "12
                // _durazodaze._tcp.local". wasAsked builds the same text and needs an exact match,
                // case included.
                for (const auto& q : query->questions)
                    asked.append(QStringLiteral("%1 %2").arg(q.type).arg(DnsMessage::nameText(q.name)));
                if (answer) {
                    // An empty reply means silence: the questions stay recorded but nothing is
                    // sent.
                    const QByteArray reply = answer(*query);
                    if (!reply.isEmpty()) socket.writeDatagram(reply, datagram.senderAddress(), datagram.senderPort());
                }
            }
        });
    }

    // Sends an unasked answer (an announcement or a withdrawal) to the browser.
    void announce(const QByteArray& bytes, quint16 browserPort) {
        socket.writeDatagram(bytes, QHostAddress::LocalHost, browserPort);
    }

    bool wasAsked(quint16 type, const QString& name) const {
        return asked.contains(QStringLiteral("%1 %2").arg(type).arg(name));
    }

    QUdpSocket socket;
    quint16 lastSenderPort = 0;
    QStringList asked;
    std::function<QByteArray(const DnsMessage&)> answer;
};

class MdnsBrowserTest : public ::testing::Test {
protected:
    std::unique_ptr<MdnsBrowser> makeBrowser() {
        MdnsBrowser::Options options;
        options.group = QHostAddress::LocalHost;
        options.port = responder.socket.localPort();
        options.listen = false;
        options.firstQueryInterval = 20ms;
        options.maxQueryInterval = 200ms;
        options.tick = 0ms;  // every turn of the event loop; time comes from the clock
        // The lambda reads nowMs from the fixture, so the browser must not outlive it. Each test
        // holds its browser in a local variable, which is destroyed first.
        options.clock = [this] { return nowMs; };
        return std::make_unique<MdnsBrowser>(options);
    }

    // Answers each question type with the records of one radio, as a responder that answers
    // only what is asked.
    void answerEverything() {
        // A reply holds records only for the questions in that query, so the browser has to go
        // from PTR to SRV to A by itself and ask for TXT as well.
        responder.answer = [](const DnsMessage& query) {
            DnsResponseBuilder reply;
            for (const auto& q : query.questions) {
                switch (q.type) {
                    case DnsMessage::typePtr:
                        reply.ptr(typeName, instance);
                        break;
                    case DnsMessage::typeSrv:
                        reply.srv(instance, QStringLiteral("radio-one.local"), 4403);
                        break;
                    case DnsMessage::typeTxt:
                        reply.txt(instance, {"shortname=R1", "id=!a1b2c3d4", "flag"});
                        break;
                    case DnsMessage::typeA:
                        reply.a(QStringLiteral("radio-one.local"), QStringLiteral("192.0.2.10"));
                        break;
                    default:
                        break;
                }
            }
            return reply.build();
        };
    }

    // Advances the injected clock in small steps, letting the browser tick.
    void advance(qint64 ms) {
        // Steps are whole: 7000 takes 140 turns of 50 ms, and 1020 would be rounded up to 1050.
        // One big jump could carry a record past its refresh point and its expiry in the same
        // tick.
        for (qint64 step = 0; step < ms; step += 50) {
            nowMs += 50;
            drainEvents(3);
        }
    }

    FakeResponder responder;
    qint64 nowMs = 1000;
};

}  // namespace

TEST_F(MdnsBrowserTest, ResolvesWhatItFindsStepByStep) {
    answerEverything();
    auto browser = makeBrowser();
    int changes = 0;
    QObject::connect(browser.get(), &DnsSdBrowser::servicesChanged, [&changes] { ++changes; });
    ASSERT_TRUE(waitForFuture(browser->start(QStringLiteral("_durazodaze._tcp"))));

    // Address and TXT data can arrive in separate replies, so the wait needs both before the
    // checks below read them.
    ASSERT_TRUE(waitUntil([&] {
        const auto services = browser->services();
        return !services.isEmpty() && !services[0].addresses.isEmpty() && !services[0].txt.isEmpty();
    }));
    const DnsSdService found = browser->services().value(0);
    EXPECT_EQ(found.name, QStringLiteral("Radio One"));
    // The host name is reported with a trailing dot, although the record was built without one.
    EXPECT_EQ(found.hostName, QStringLiteral("radio-one.local."));
    EXPECT_EQ(found.port, 4403);
    EXPECT_EQ(found.addresses, QList<QHostAddress>{QHostAddress(QStringLiteral("192.0.2.10"))});
    EXPECT_EQ(found.txt.value(QStringLiteral("shortname")), QByteArray("R1"));
    // A TXT string without "=" is a key that is present but has no value. value() returns nullopt
    // for a missing key too, so only contains() tells the two apart.
    EXPECT_TRUE(found.txt.contains(QStringLiteral("flag")));
    EXPECT_EQ(found.txt.value(QStringLiteral("flag")), std::nullopt);
    EXPECT_GE(changes, 1);

    EXPECT_TRUE(responder.wasAsked(DnsMessage::typePtr, typeName));
    EXPECT_TRUE(responder.wasAsked(DnsMessage::typeSrv, instance));
    EXPECT_TRUE(responder.wasAsked(DnsMessage::typeTxt, instance));
    EXPECT_TRUE(responder.wasAsked(DnsMessage::typeA, QStringLiteral("radio-one.local")));

    // The node title joins the short name with the last four characters of the id: R1 and
    // !a1b2c3d4 give R1_c3d4.
    EXPECT_EQ(netNodeOf(found), (NetNode{QStringLiteral("R1_c3d4"), QStringLiteral("192.0.2.10"), 4403}));
}

TEST_F(MdnsBrowserTest, WithdrawnServiceGoesAwayAndNoiseIsIgnored) {
    answerEverything();
    auto browser = makeBrowser();
    ASSERT_TRUE(waitForFuture(browser->start(QStringLiteral("_durazodaze._tcp"))));
    // value(0) gives a default-built service while the list is empty, so the condition can be
    // polled from the first turn.
    ASSERT_TRUE(waitUntil([&] { return browser->services().value(0).port.has_value(); }));
    responder.answer = nullptr;
    const quint16 browserPort = responder.lastSenderPort;

    // No wait follows the two datagrams to be ignored. They leave the same socket ahead of the
    // valid announcement, so a list of exactly two services shows that neither added an entry.
    responder.announce(QByteArray("not a dns message"), browserPort);
    responder.announce(DnsResponseBuilder()
                           .ptr(QStringLiteral("_other._tcp.local"), QStringLiteral("X._other._tcp.local"))
                           .srv(QStringLiteral("X._other._tcp.local"), QStringLiteral("x.local"), 1)
                           .build(),
                       browserPort);
    // A second radio announces itself without being asked.
    responder.announce(DnsResponseBuilder()
                           .ptr(typeName, QStringLiteral("Two._durazodaze._tcp.local"))
                           .srv(QStringLiteral("Two._durazodaze._tcp.local"), QStringLiteral("two.local"), 4404)
                           .build(),
                       browserPort);
    ASSERT_TRUE(waitUntil([&] { return browser->services().size() == 2; }));
    EXPECT_EQ(browser->services()[0].name, QStringLiteral("Radio One"));
    EXPECT_EQ(browser->services()[1].name, QStringLiteral("Two"));
    EXPECT_EQ(browser->services()[1].port, 4404);

    // A PTR record with a time to live of 0 is how mDNS withdraws a service. It takes effect here
    // without the clock moving, and the other radio stays.
    responder.announce(DnsResponseBuilder().ptr(typeName, instance, 0).build(), browserPort);
    ASSERT_TRUE(waitUntil([&] { return browser->services().size() == 1; }));
    EXPECT_EQ(browser->services()[0].name, QStringLiteral("Two"));
}

TEST_F(MdnsBrowserTest, RecordsAreRefreshedBeforeAndDroppedAfterTheirTimeToLive) {
    // Every record lives 10 seconds; the responder answers only the first round.
    int answered = 0;
    responder.answer = [&answered](const DnsMessage& query) {
        // The counter goes up per query, not per question: calls that find it at 0 to 3 get a
        // reply, later ones get silence. A query that asks only for TXT uses up a turn too,
        // although no TXT record is given.
        if (answered++ > 3) return QByteArray();
        DnsResponseBuilder reply;
        for (const auto& q : query.questions) {
            if (q.type == DnsMessage::typePtr)
                reply.ptr(typeName, instance, 10);
            else if (q.type == DnsMessage::typeSrv)
                reply.srv(instance, QStringLiteral("radio-one.local"), 4403, 10);
            else if (q.type == DnsMessage::typeA)
                reply.a(QStringLiteral("radio-one.local"), QStringLiteral("192.0.2.10"), 10);
        }
        return reply.build();
    };
    auto browser = makeBrowser();
    ASSERT_TRUE(waitForFuture(browser->start(QStringLiteral("_durazodaze._tcp"))));
    ASSERT_TRUE(waitUntil([&] { return !browser->services().value(0).addresses.isEmpty(); }));

    // Forgetting the first round means the wasAsked checks below can be met only by new questions.
    responder.asked.clear();
    // With a life of 10000 ms, the 80 % mark falls at 8000. The three advances reach 7000, 8500
    // and 10500, so they land before the refresh, between refresh and expiry, and after expiry.
    advance(7000);
    EXPECT_EQ(browser->services().size(), 1);
    advance(1500);  // past 80 % of the time to live: asked again
    EXPECT_TRUE(responder.wasAsked(DnsMessage::typePtr, typeName));
    EXPECT_TRUE(responder.wasAsked(DnsMessage::typeSrv, instance));
    EXPECT_EQ(browser->services().size(), 1);
    advance(2000);  // no answer came: gone
    EXPECT_TRUE(browser->services().isEmpty());
}

TEST_F(MdnsBrowserTest, StopEndsTheBrowse) {
    answerEverything();
    auto browser = makeBrowser();
    ASSERT_TRUE(waitForFuture(browser->start(QStringLiteral("_durazodaze._tcp"))));
    ASSERT_TRUE(waitUntil([&] { return !browser->services().isEmpty(); }));
    ASSERT_TRUE(waitForFuture(browser->stop()));
    EXPECT_TRUE(browser->services().isEmpty());
    // After the stop, 1000 ms of clock time, five times maxQueryInterval, must pass without a
    // single question.
    responder.asked.clear();
    advance(1000);
    EXPECT_TRUE(responder.asked.isEmpty());
}
