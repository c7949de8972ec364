/*
 * Checks how found services become network nodes and how a discovery run reports them. The
 * functions discoveryName and netNodeOf are tested on literal input. NetDiscovery runs on a fake
 * browser from a factory whose callback hands the test a pointer, through which it pushes service
 * lists. A pushed list reaches the report callback before setServices returns, so the tests check
 * the result without waiting.
 */
#include "core/transport/net_discovery.h"

#include "core/transport/fakes/fake_dns_sd_browser.h"
#include "core/transport/fakes/future_wait.h"

#include <gtest/gtest.h>

#include <QPointer>

namespace {

using Txt = QMap<QString, std::optional<QByteArray>>;

// The defaults leave out TXT data and addresses, so a test states just the fields its case depends
// on.
DnsSdService service(const QString& name, const QString& hostName, std::optional<int> port, const Txt& txt = {},
                     const QList<QHostAddress>& addresses = {}) {
    return DnsSdService{name, hostName, port, txt, addresses};
}

}  // namespace

// The name becomes part of the generated test's name, so it has to be unique and free of spaces
// and punctuation.
struct NameCase {
    const char* name;
    Txt txt;
    QString instance;
    QString expected;
};

class DiscoveryNameCases : public ::testing::TestWithParam<NameCase> {};

TEST_P(DiscoveryNameCases, Titles) {
    const NameCase& c = GetParam();
    // Host and port are the same for all cases and show up only in the last fallback, when nothing
    // else gives a title.
    EXPECT_EQ(discoveryName(QStringLiteral("10.0.0.7"), 4403, c.instance, c.txt), c.expected);
}

// The title falls back in steps: short name joined with the last four id characters, either of
// them alone, the trimmed instance name, then host and port. The id !a1b2c3d4 gives c3d4, while
// !a1b is too short and is left out. A key without a value counts as absent.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiscoveryNameCases,
    ::testing::Values(
        NameCase{"ShortNameAndId", {{"shortname", "AB12"}, {"id", "!a1b2c3d4"}}, "Radio", "AB12_c3d4"},
        NameCase{"OnlyId", {{"id", "!a1b2c3d4"}}, "Radio", "c3d4"},
        NameCase{"ShortIdIsNotUsed", {{"shortname", "AB12"}, {"id", "!a1b"}}, "Radio", "AB12"},
        NameCase{"BlanksTrimmed", {{"shortname", " AB "}, {"id", " !12345678 "}}, "Radio", "AB_5678"},
        NameCase{"KeyWithoutValue", {{"shortname", std::nullopt}}, "Radio", "Radio"},
        NameCase{
            "BrokenUtf8IsReplaced", {{"shortname", QByteArray("A\xff")}}, "Radio", QString::fromUtf8("A\xef\xbf\xbd")},
        NameCase{"InstanceName", {}, "  Radio 1 ", "Radio 1"}, NameCase{"HostAndPort", {}, "  ", "10.0.0.7:4403"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// An IPv6 host has colons of its own, so without brackets the port could not be told apart from
// it.
TEST(NetNodeTest, AddressBracketsIpv6) {
    EXPECT_EQ((NetNode{QStringLiteral("x"), QStringLiteral("fe80::1"), 4403}).address(),
              QStringLiteral("[fe80::1]:4403"));
    EXPECT_EQ((NetNode{QStringLiteral("x"), QStringLiteral("10.0.0.7"), 4404}).address(),
              QStringLiteral("10.0.0.7:4404"));
}

TEST(NetNodeTest, AHostIsTextAsFoundEvenWithPercentDigitsInIt) {
    // A scoped IPv6 host ("%1" is its interface) and a name a network announced.
    EXPECT_EQ((NetNode{QStringLiteral("x"), QStringLiteral("fe80::1%1"), 4403}).address(),
              QStringLiteral("[fe80::1%1]:4403"));
    // Filling "%1:%2" with chained QString::arg calls would break here: once the host is in, the
    // port would replace the %1 inside it and give "radio4404:%2".
    EXPECT_EQ((NetNode{QStringLiteral("x"), QStringLiteral("radio%1"), 4404}).address(),
              QStringLiteral("radio%1:4404"));
    EXPECT_EQ(discoveryName(QStringLiteral("radio%1"), 4403, QString(), {}), QStringLiteral("radio%1:4403"));
}

TEST(NetNodeTest, FromServicePrefersIpv4AndNeedsHostAndPort) {
    // The IPv6 address is passed over although it comes first, and of the two IPv4 addresses the
    // earlier one wins.
    const auto v4 =
        netNodeOf(service(QStringLiteral("Radio"), QStringLiteral("radio.local."), 4403, {},
                          {QHostAddress(QStringLiteral("fe80::1")), QHostAddress(QStringLiteral("10.0.0.7")),
                           QHostAddress(QStringLiteral("10.0.0.8"))}));
    EXPECT_EQ(v4, (NetNode{QStringLiteral("Radio"), QStringLiteral("10.0.0.7"), 4403}));

    // Without addresses the host name serves as the host, minus its trailing dot. The empty
    // instance name makes the title fall back to host and port.
    const auto named = netNodeOf(service(QStringLiteral(""), QStringLiteral("radio.local."), 4403));
    EXPECT_EQ(named, (NetNode{QStringLiteral("radio.local:4403"), QStringLiteral("radio.local"), 4403}));

    EXPECT_EQ(netNodeOf(service(QStringLiteral("Radio"), QStringLiteral("radio.local."), std::nullopt)), std::nullopt);
    EXPECT_EQ(netNodeOf(service(QStringLiteral("Radio"), QString(), 4403)), std::nullopt);
    // A lone dot leaves nothing once the trailing dot is cut, so it counts as having no host.
    EXPECT_EQ(netNodeOf(service(QStringLiteral("Radio"), QStringLiteral("."), 4403)), std::nullopt);
}

TEST(NetDiscoveryTest, ReportsAtOnceAndOnEveryChange) {
    QPointer<FakeDnsSdBrowser> browser;
    NetDiscovery discovery(FakeDnsSdBrowser::factory([&browser](FakeDnsSdBrowser* made) { browser = made; }));
    QList<QList<NetNode>> reports;
    const QFuture<void> started = discovery.start([&reports](const QList<NetNode>& nodes) { reports.append(nodes); });
    ASSERT_TRUE(waitForFuture(started));
    EXPECT_EQ(futureErrorText(started), QString());
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->serviceType(), QStringLiteral("_durazodaze._tcp"));
    // The first report comes with the start itself, before any service is known, hence the empty
    // list.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].isEmpty());

    // The entry without host and port yields no node and is dropped. The other two keep the
    // browser's order, B before A, rather than being sorted.
    browser->setServices({service(QStringLiteral("B"), QStringLiteral("b.local."), 4403, {{"shortname", "BB"}}),
                          service(QStringLiteral("unresolved"), QString(), std::nullopt),
                          service(QStringLiteral("A"), QStringLiteral("a.local."), 4404)});
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[1], (QList<NetNode>{{QStringLiteral("BB"), QStringLiteral("b.local"), 4403},
                                          {QStringLiteral("A"), QStringLiteral("a.local"), 4404}}));
    EXPECT_EQ(discovery.nodes(), reports[1]);
}

TEST(NetDiscoveryTest, SecondStartKeepsTheFirstBrowse) {
    int made = 0;
    QPointer<FakeDnsSdBrowser> browser;
    NetDiscovery discovery(FakeDnsSdBrowser::factory([&](FakeDnsSdBrowser* b) {
        ++made;
        browser = b;
    }));
    int first = 0;
    int second = 0;
    ASSERT_TRUE(waitForFuture(discovery.start([&first](const QList<NetNode>&) { ++first; })));
    ASSERT_TRUE(waitForFuture(discovery.start([&second](const QList<NetNode>&) { ++second; })));
    browser->setServices({service(QStringLiteral("A"), QStringLiteral("a.local."), 4403)});
    EXPECT_EQ(made, 1);
    // The first callback gets one report at the start and one from setServices. The second start
    // makes no browser and its callback is not called, not even with the current list.
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 0);
}

TEST(NetDiscoveryTest, StopEndsTheBrowseAndItsReports) {
    QPointer<FakeDnsSdBrowser> browser;
    NetDiscovery discovery(FakeDnsSdBrowser::factory([&browser](FakeDnsSdBrowser* made) { browser = made; }));
    int reports = 0;
    ASSERT_TRUE(waitForFuture(discovery.start([&reports](const QList<NetNode>&) { ++reports; })));
    ASSERT_TRUE(discovery.isRunning());
    QPointer<FakeDnsSdBrowser> held = browser;
    ASSERT_TRUE(waitForFuture(discovery.stop()));
    EXPECT_FALSE(discovery.isRunning());
    // The browser may already be deleted when stop finishes. If it still exists, it must have been
    // stopped exactly once, and a late change from it must not reach the callback.
    if (held) {
        EXPECT_EQ(held->stopCount(), 1);
        held->setServices({service(QStringLiteral("A"), QStringLiteral("a.local."), 4403)});
    }
    EXPECT_EQ(reports, 1);
    // Deletion may need more turns of the event loop, so the test waits for the pointer to clear.
    EXPECT_TRUE(waitUntil([&held] { return held.isNull(); }));
    ASSERT_TRUE(waitForFuture(discovery.stop()));  // nothing runs: nothing happens
}

TEST(NetDiscoveryTest, StartErrorReachesTheCaller) {
    NetDiscovery discovery(
        FakeDnsSdBrowser::factory([](FakeDnsSdBrowser* b) { b->startError = QStringLiteral("no multicast"); }));
    // The factory callback has set the error by the time the browser is started, so the failure
    // travels through this future.
    const QFuture<void> started = discovery.start([](const QList<NetNode>&) {});
    ASSERT_TRUE(waitForFuture(started));
    EXPECT_EQ(futureErrorText(started), QStringLiteral("no multicast"));
    // Stopping after a failed start must also finish and leave nothing running.
    ASSERT_TRUE(waitForFuture(discovery.stop()));
    EXPECT_FALSE(discovery.isRunning());
}
