// The libserialport link against a device in memory (fake_serial_device.cpp stands in for the
// library in this program): what the caller's thread does while the device is slow.
#include "core/transport/desktop_serial_link.h"
#include "core/transport/fakes/future_wait.h"
#include "fake_serial_device.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace device = fake_serial_device;

class DesktopSerialLinkWrites : public ::testing::Test {
protected:
    void SetUp() override {
        device::reset();
        // A limit long enough that a caller waiting for it would be seen waiting.
        link = std::make_unique<DesktopSerialLink>(20s, 0ms);
        const QFuture<void> opened = link->open(QStringLiteral("/dev/ttyFAKE0"), 115200);
        ASSERT_TRUE(waitForFuture(opened));
        ASSERT_EQ(futureErrorText(opened), QString());
    }
    void TearDown() override { device::release(); }

    std::unique_ptr<DesktopSerialLink> link;
};

TEST(DesktopSerialLinkOpen, ThePortGetsTheRadiosSettings) {
    device::reset();
    DesktopSerialLink link(20s, 0ms);
    const QFuture<void> opened = link.open(QStringLiteral("/dev/ttyFAKE0"), 115200);
    ASSERT_TRUE(waitForFuture(opened));
    ASSERT_EQ(futureErrorText(opened), QString());
    // A radio that waits for DTR sends nothing without it.
    EXPECT_EQ(device::settings().join(QStringLiteral(", ")).toStdString(),
              "mode read-write, baud 115200, bits 8, parity none, stop bits 1, flow control none, dtr on, rts on");
    ASSERT_TRUE(waitForFuture(link.close()));
}

TEST(DesktopSerialLinkOpen, FailuresTellWhatFailed) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        QString error;
        QStringList calls;
    };
    const Case cases[] = {
        // A name the library cannot look up: its own error, nothing in front.
        {"lookup, with the system's message",
         [] { device::failLookup(SP_ERR_FAIL, "No such file or directory"); },
         QStringLiteral("No such file or directory"),
         {}},
        {"lookup, a bad name", [] { device::failLookup(SP_ERR_ARG); }, QStringLiteral("порт не найден"), {}},
        // A port that is there but cannot be opened names itself.
        {"open, busy",
         [] { device::failOpen(SP_ERR_FAIL, "Device or resource busy"); },
         QStringLiteral("не удалось открыть /dev/ttyFAKE0: Device or resource busy"),
         {"open"}},
        {"open, without a message",
         [] { device::failOpen(SP_ERR_FAIL); },
         QStringLiteral("не удалось открыть /dev/ttyFAKE0: неизвестная ошибка"),
         {"open"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device::reset();
        c.setUp();
        DesktopSerialLink link(20s, 0ms);
        const QFuture<void> opened = link.open(QStringLiteral("/dev/ttyFAKE0"), 115200);
        ASSERT_TRUE(waitForFuture(opened));
        EXPECT_EQ(futureErrorText(opened).toStdString(), c.error.toStdString());
        EXPECT_EQ(device::calls(), c.calls);
        // Nothing is held: writing fails, closing has nothing to close.
        const QFuture<void> written = link.write("x");
        ASSERT_TRUE(waitForFuture(written));
        EXPECT_EQ(futureErrorText(written), QStringLiteral("порт закрыт"));
        ASSERT_TRUE(waitForFuture(link.close()));
        EXPECT_EQ(device::calls(), c.calls);
    }
}

TEST_F(DesktopSerialLinkWrites, ASlowDeviceLeavesTheCallerAtOnceAndWritesKeepTheirOrder) {
    device::holdWrites();
    const QFuture<void> first = link->write("one;");
    const QFuture<void> second = link->write("two;");
    // The caller is back while the device still holds the first write.
    EXPECT_FALSE(first.isFinished());
    EXPECT_FALSE(second.isFinished());
    ASSERT_TRUE(waitUntil([] { return device::writesInside() == 1; }));
    EXPECT_EQ(device::written(), QByteArray());

    device::release();
    ASSERT_TRUE(waitForFuture(second));
    ASSERT_TRUE(first.isFinished());
    EXPECT_EQ(futureErrorText(first), QString());
    EXPECT_EQ(futureErrorText(second), QString());
    EXPECT_EQ(device::written(), QByteArray("one;two;"));
}

TEST_F(DesktopSerialLinkWrites, ARefusedWriteFailsAloneWithItsText) {
    device::refuseWrites(true);
    const QFuture<void> refused = link->write("lost;");
    ASSERT_TRUE(waitForFuture(refused));
    EXPECT_EQ(futureErrorText(refused), QStringLiteral("запись в порт не удалась"));
    device::refuseWrites(false);
    const QFuture<void> next = link->write("next;");
    ASSERT_TRUE(waitForFuture(next));
    EXPECT_EQ(futureErrorText(next), QString());
    EXPECT_EQ(device::written(), QByteArray("next;"));
}

TEST_F(DesktopSerialLinkWrites, CloseReleasesThePortAfterTheWritesAskedForBeforeIt) {
    device::holdWrites();
    const QFuture<void> written = link->write("last;");
    const QFuture<void> closed = link->close();
    const QFuture<void> late = link->write("late;");
    ASSERT_TRUE(waitForFuture(late));
    EXPECT_EQ(futureErrorText(late), QStringLiteral("порт закрыт"));
    ASSERT_TRUE(waitUntil([] { return device::writesInside() == 1; }));
    EXPECT_FALSE(closed.isFinished()) << "the port stays open while a write is inside it";

    device::release();
    ASSERT_TRUE(waitForFuture(closed));
    EXPECT_EQ(futureErrorText(written), QString());
    EXPECT_EQ(device::calls(), (QStringList{"open", "write last;", "close"}));
}

TEST_F(DesktopSerialLinkWrites, ALinkDeletedWithWritesWaitingFailsThemAndClosesThePort) {
    device::holdWrites();
    const QFuture<void> inside = link->write("inside;");
    const QFuture<void> waiting = link->write("waiting;");
    ASSERT_TRUE(waitUntil([] { return device::writesInside() == 1; }));
    // The device takes the write inside it only once the link is going.
    std::thread later([] {
        std::this_thread::sleep_for(200ms);
        device::release();
    });
    link.reset();
    later.join();
    ASSERT_TRUE(inside.isFinished());
    ASSERT_TRUE(waiting.isFinished());
    EXPECT_EQ(futureErrorText(waiting), QStringLiteral("порт закрыт"));
    EXPECT_EQ(device::calls().last(), QStringLiteral("close"));
    EXPECT_FALSE(device::written().contains("waiting;"));
}

}  // namespace
