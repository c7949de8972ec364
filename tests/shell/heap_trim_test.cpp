// The allocator's free pages given back while a window draws: once an interval after a frame,
// never at rest.
#include "shell/heap_trim.h"
#include "support/quick_items.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

namespace {
using screens::waitFor;
}

TEST(HeapTrim, GivesBackOnceAnIntervalWhileTheWindowDrawsAndNeverAtRest) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "no X display: is Xvfb installed? (the GUI test main starts one)";
    QQuickWindow window;
    window.setGeometry(100, 100, 200, 150);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    constexpr int interval = 150;
    int drawn = 0;
    QElapsedTimer sinceFrame;
    sinceFrame.start();
    QObject::connect(&window, &QQuickWindow::afterAnimating, &window, [&] {
        ++drawn;
        sinceFrame.restart();
    });
    // No frame for two intervals: whatever showing the window drew is over.
    const auto quiet = [&] { return waitFor([&] { return sinceFrame.elapsed() >= 2 * interval; }, 10); };
    ASSERT_TRUE(quiet());

    int trims = 0;
    new HeapTrim(window, interval, [&] { ++trims; });

    // At rest: nothing.
    const int drawnAtRest = drawn;
    QElapsedTimer span;
    span.start();
    ASSERT_TRUE(waitFor([&] { return span.elapsed() >= 3 * interval; }, 10));
    if (drawn == drawnAtRest) EXPECT_EQ(trims, 0) << "given back with no frame drawn";

    // Drawing: once an interval, however many frames.
    QTimer frames;
    QObject::connect(&frames, &QTimer::timeout, &window, &QQuickWindow::update);
    frames.start(16);
    const int drawnBefore = drawn;
    span.restart();
    ASSERT_TRUE(waitFor([&] { return span.elapsed() >= 6 * interval && drawn - drawnBefore >= 10; }, 30));
    const qint64 elapsed = span.elapsed();
    EXPECT_GE(trims, 1);
    EXPECT_LE(trims, elapsed / interval + 1) << drawn - drawnBefore << " frames in " << elapsed << " ms";

    // Back at rest: once the last frame's wait is over, nothing more.
    frames.stop();
    ASSERT_TRUE(quiet());
    const int settled = trims;
    span.restart();
    ASSERT_TRUE(waitFor([&] { return span.elapsed() >= 4 * interval; }, 10));
    EXPECT_EQ(trims, settled) << "given back again at rest";
}
