#pragma once

#include <QElapsedTimer>
#include <QObject>

class QQuickWindow;

// Qt 6.4 keeps, for each pointing device, every pointer handler that a hover delivery reached,
// until that device's next real event. With the pointer resting over the window while what lies
// under it changes frame after frame (a chat receiving messages), each frame delivers hover again
// and the list grows by a few entries, without end (about 0.8 KB a message in an open chat).
// While frames are drawn with the pointer resting over the window and no button held, the window
// is told, at most once an interval, that the pointer moved to where it already is: a real event
// for the device, which starts that list anew. Nothing on screen changes by it.
class HoverRest : public QObject {
    Q_OBJECT
public:
    explicit HoverRest(QQuickWindow& window, int intervalMs = 1000);

private:
    void _frame();

    QQuickWindow& _window;
    const int _intervalMs;
    QElapsedTimer _since;
};
