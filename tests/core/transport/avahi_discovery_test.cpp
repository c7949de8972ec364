// Network discovery against a real DNS-SD responder: a private avahi-daemon limited to the
// loopback interface, on a system bus of its own when none runs. The test starts what it
// needs and stops exactly that again; it is skipped only when avahi-daemon cannot start.
#include "core/transport/mdns_browser.h"
#include "core/transport/net_discovery.h"

#include "core/transport/fakes/future_wait.h"
#include "support/loopback_avahi.h"

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

class AvahiDiscoveryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        _avahi = std::make_unique<LoopbackAvahi>();
        _startFailure = _avahi->start();
    }

    static void TearDownTestSuite() { _avahi.reset(); }

    void SetUp() override {
        // scripts/setup installs avahi-daemon and dbus-daemon: a daemon that cannot start fails the test.
        if (!_startFailure.isEmpty()) GTEST_FAIL() << _startFailure.toStdString();
        if (!_avahi->publishing()) {
            ASSERT_TRUE(_avahi->publish(QStringLiteral("TestRadio"), 4403,
                                        {QStringLiteral("shortname=AB"), QStringLiteral("id=!12345678")}))
                << _avahi->publishOutput().toStdString();
        }
    }

    static std::unique_ptr<DnsSdBrowser> loopbackBrowser(bool listen) {
        MdnsBrowser::Options options;
        options.interfaces = {QStringLiteral("lo")};
        options.listen = listen;
        options.firstQueryInterval = 200ms;
        return std::make_unique<MdnsBrowser>(options);
    }

    static const NetNode& expected() {
        static const NetNode node{QStringLiteral("AB_5678"), QStringLiteral("127.0.0.1"), 4403};
        return node;
    }

    static inline QString _startFailure;
    static inline std::unique_ptr<LoopbackAvahi> _avahi;
};

}  // namespace

TEST_F(AvahiDiscoveryTest, FindsThePublishedRadioOnPort5353) {
    MdnsBrowser* made = nullptr;
    NetDiscovery discovery([&made] {
        auto browser = loopbackBrowser(true);
        made = static_cast<MdnsBrowser*>(browser.get());
        return browser;
    });
    QList<NetNode> nodes;
    const QFuture<void> started = discovery.start([&nodes](const QList<NetNode>& found) { nodes = found; });
    ASSERT_TRUE(waitForFuture(started));
    ASSERT_EQ(futureErrorText(started), QString());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isListeningOnPort());
    ASSERT_TRUE(waitUntil([&nodes] { return nodes.contains(expected()); }, 20000)) << "found: " << nodes.size();
    ASSERT_TRUE(waitForFuture(discovery.stop()));
}

TEST_F(AvahiDiscoveryTest, FindsItAskingFromAPortOfItsOwn) {
    NetDiscovery discovery([] { return loopbackBrowser(false); });
    QList<NetNode> nodes;
    ASSERT_TRUE(waitForFuture(discovery.start([&nodes](const QList<NetNode>& found) { nodes = found; })));
    ASSERT_TRUE(waitUntil([&nodes] { return nodes.contains(expected()); }, 20000)) << "found: " << nodes.size();
    ASSERT_TRUE(waitForFuture(discovery.stop()));
}

TEST_F(AvahiDiscoveryTest, WithdrawnRadioDisappears) {
    NetDiscovery discovery([] { return loopbackBrowser(true); });
    QList<NetNode> nodes;
    ASSERT_TRUE(waitForFuture(discovery.start([&nodes](const QList<NetNode>& found) { nodes = found; })));
    ASSERT_TRUE(waitUntil([&nodes] { return nodes.contains(expected()); }, 20000));
    _avahi->withdraw();  // avahi withdraws the service with a goodbye
    EXPECT_TRUE(waitUntil([&nodes] { return !nodes.contains(expected()); }, 20000));
    ASSERT_TRUE(waitForFuture(discovery.stop()));
}
