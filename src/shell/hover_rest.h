#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>

class QQuickWindow;

// Qt 6.4 keeps, for each pointing device, every pointer handler that a hover delivery reached,
// until that device's next real event. With the pointer resting over the window while what lies
// under it changes frame after frame (a chat receiving messages), each frame delivers hover again
// and the list grows by a few entries, without end (about 0.8 KB a message in an open chat).
// While frames are drawn with the pointer resting over the window and no button held, the window
// is told, at most once an interval, that the pointer moved to where the window last saw it: a
// real event for the device, which starts that list anew. Nothing on screen changes by it.
class HoverRest : public QObject {
    Q_OBJECT
public:
    explicit HoverRest(QQuickWindow& window, int intervalMs = 1000);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _frame();

    QQuickWindow& _window;
    const int _intervalMs;
    QElapsedTimer _since;
    // Where the window last saw the pointer, and whether it is still over the window.
    QPointF _at;
    bool _over = false;
};
