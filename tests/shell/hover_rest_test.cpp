// The pointer resting over a window that goes on drawing: the window is told, at most once an
// interval, that the pointer moved to where it is (what lets Qt start its per-device list of
// reached handlers anew); not while a button is held, not while the pointer is elsewhere.
#include "shell/hover_rest.h"
#include "support/quick_items.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

namespace {

using screens::waitFor;

// The moves the program itself gives the window (not those of the display's pointer).
struct GivenMoves : QObject {
    int count = 0;
    QPointF last;
    bool left = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Leave) left = true;
        if (event->type() == QEvent::MouseMove && !event->spontaneous()) {
            ++count;
            last = static_cast<QMouseEvent*>(event)->position();
        }
        return false;
    }
};

}  // namespace

TEST(HoverRest, APointerRestingOverADrawingWindowIsToldWhereItIsAtMostOnceAnInterval) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "no X display: is Xvfb installed? (the GUI test main starts one)";
    QQuickWindow window;
    window.setGeometry(100, 100, 400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    constexpr int interval = 200;
    new HoverRest(window, interval);
    GivenMoves given;
    window.installEventFilter(&given);
    // A frame asked for every 16 ms, as content that keeps changing does.
    QTimer frames;
    QObject::connect(&frames, &QTimer::timeout, &window, &QQuickWindow::update);
    frames.start(16);
    int drawn = 0;
    QObject::connect(&window, &QQuickWindow::afterAnimating, &window, [&] { ++drawn; });

    QCursor::setPos(window.mapToGlobal(QPoint(50, 60)));
    ASSERT_TRUE(waitFor([&] { return given.count > 0; }, 10)) << "nothing told while the window drew";
    EXPECT_EQ(given.last, QPointF(50, 60));

    // At most once an interval, however many frames.
    const int before = given.count;
    const int drawnBefore = drawn;
    QElapsedTimer span;
    span.start();
    ASSERT_TRUE(waitFor([&] { return span.elapsed() >= 5 * interval && drawn - drawnBefore >= 10; }, 30));
    const qint64 elapsed = span.elapsed();
    // (One told just before the span may arrive within it.)
    EXPECT_LE(given.count - before, elapsed / interval + 2) << drawn - drawnBefore << " frames in " << elapsed << " ms";
    EXPECT_GE(given.count - before, 1);

    // A button held: nothing told (a move then would be a drag).
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(50, 60));
    // A move told before the press is handed over first.
    QCoreApplication::sendPostedEvents(&window, QEvent::MouseMove);
    const int pressed = given.count;
    span.restart();
    ASSERT_TRUE(waitFor([&] { return span.elapsed() >= 3 * interval; }, 30));
    EXPECT_EQ(given.count, pressed) << "told while the button was held";
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(50, 60));

    // The pointer away from the window: nothing told once the window knows it left (a move told
    // before that may still be handed over; it must not bring the pointer back).
    given.left = false;
    QCursor::setPos(window.mapToGlobal(QPoint(-60, -60)));
    ASSERT_TRUE(waitFor([&] { return given.left; }, 10)) << "the window was not told the pointer left";
    QCoreApplication::sendPostedEvents(&window, QEvent::MouseMove);
    const int away = given.count;
    span.restart();
    ASSERT_TRUE(waitFor([&] { return span.elapsed() >= 3 * interval; }, 30));
    EXPECT_EQ(given.count, away) << "told while the pointer was elsewhere";
}
