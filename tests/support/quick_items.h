#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QList>
#include <QPoint>
#include <QString>
#include <QTest>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <type_traits>

class QQuickItem;
class QQuickWindow;

// Helpers for tests that drive the program's screens in a window on the test display.
namespace screens {

// Keeps the event loop going until the condition holds; false when it still does not after
// `limit`. The limit only stops a hang: nothing waits on the clock.
inline bool waitWithin(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

inline bool waitFor(const std::function<bool()>& condition, int seconds = 120) {
    return waitWithin(condition, std::chrono::seconds{seconds});
}

// Asks the window for a new frame and keeps the event loop going until it has swapped `frames`
// more frames; false when it did not within `seconds`. Changes made before the call (bindings,
// layouts, a scrolled offset) are in the picture after the first; the second also takes in what
// that frame's own layout pass moved.
bool waitForFrames(QQuickWindow& window, int frames = 2, int seconds = 30);

// The result of a future once it finished (its failure thrown again). One that does not finish
// within the limit fails the test instead of blocking it.
template <class T>
T await(QFuture<T> future) {
    if (!waitFor([&] { return future.isFinished(); }))
        throw std::runtime_error("the awaited operation did not finish within the limit");
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

// The first item of that object name in the visual tree under `root` (itself and delegates
// included), depth first; null when there is none.
QQuickItem* findItem(QQuickItem* root, const QString& name);

// Every item of that name under `root` (itself included).
QList<QQuickItem*> findAll(QQuickItem* root, const QString& name);

// The items of that name that are shown: visible (with every parent) and wider than nothing.
QList<QQuickItem*> shown(QQuickItem* root, const QString& name);

// The page the root view shows now (its currentPage()).
QQuickItem* currentPage(QQuickItem* root);

// The item's centre in window coordinates, where a click lands on it.
QPoint centreOf(QQuickItem* item);

// Scrolls the nearest flickable around the item so that the item is in view (100 px below the
// top where the content allows), never past the content's ends.
void bringIntoView(QQuickItem* item);

// The item and everything it lies in are fully opaque and unscaled: no transition of a page or
// a popup moves it any more, no list it lies in is scrolling, and the popup it lies in has
// finished opening. No popup is opening
// or closing over the window, and an item of a page has no popup over it (a closing question
// still takes the press).
bool atRest(QQuickItem* item);

// Scrolls the item into view, waits until it is at rest inside the window and clicks its centre
// with the button; false when it never came there. The centre must have held through two frames
// drawn after it was read: an item that has just been shown stands where the layout put it before
// (a column places its children only when the next frame is prepared), and a click there lands on
// whatever is drawn in that place. (The first frame may have been prepared before the read.)
bool clickAtRest(QQuickWindow& window, QQuickItem* item, Qt::MouseButton button = Qt::LeftButton);

// Clicks the item's centre now, at rest or not (clickAtRest waits for it to stand still).
void clickAt(QQuickWindow& window, QQuickItem* item);

// A list's offset from its top (contentY from originY).
double listOffset(QQuickItem* list);

// Scrolls the list to that offset from its top. Rows get their real heights as they are built, and
// the list then moves its origin: the offset is set again until it holds. False when it never did.
bool scrollListTo(QQuickItem* list, double offset);

// The first shown item of that name lying wholly inside the list's view that `wanted` accepts.
QQuickItem* wholeInView(QQuickItem* list, const QString& name, const std::function<bool(QQuickItem*)>& wanted);

}  // namespace screens
