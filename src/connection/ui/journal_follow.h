#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

// Whether the journal's list keeps to its newest line, on at first, and when it goes there.
//
// The list tells of the user's own scrolling (a drag or flick, the wheel, the scroll bar, the keys;
// never its own jumps to the end): when a scroll starts, each position as it goes, and when it comes
// to rest. The flag is worked out again when a scroll starts, when it turns the other way and when
// it comes to rest: on while the list stands at most 24 px above its end, off further up. So the
// list keeps to the newest line while the user stays at the bottom, stops following once the user
// has scrolled more than 24 px up, and follows again when the user comes back down to the end or
// turns following on ("Следить").
//
// While the flag is on, every change of the rows or of the list's size, and the flag turning on,
// asks for the jump to the end (`jumpToEnd`). While the user scrolls, the jump waits until the scroll
// comes to rest, and is made then only if the flag is still on: a jump in the middle of a drag or a
// flick would cut it short, and under a stream of new lines the user could never scroll away.
class JournalFollow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool follow READ follow WRITE setFollow NOTIFY followChanged)
    Q_PROPERTY(bool scrolling READ scrolling NOTIFY scrollingChanged)

public:
    using QObject::QObject;

    bool follow() const { return _follow; }
    // The user's choice ("Следить"), or the outcome of a scroll.
    void setFollow(bool on);
    // Whether the user is scrolling the list now.
    bool scrolling() const { return _scrolling; }

    // Whether a list scrolled to `position` of at most `maxPosition` follows the end: within 24
    // pixels of it.
    static bool followsAt(double position, double maxPosition) { return position >= maxPosition - 24; }

    // The user's scrolling, with the list's position and its largest position at that moment.
    Q_INVOKABLE void scrollStarted(double position, double maxPosition);
    Q_INVOKABLE void scrolledTo(double position, double maxPosition);
    Q_INVOKABLE void scrollEnded(double position, double maxPosition);

    // The rows or the list's size changed.
    Q_INVOKABLE void contentChanged();

signals:
    void followChanged();
    void scrollingChanged();
    // The list should go to its end now (without animation).
    void jumpToEnd();

private:
    void _recompute(double position, double maxPosition);
    void _jump();

    bool _follow = true;
    bool _scrolling = false;
    // A jump asked for while the user scrolled.
    bool _jumpWaits = false;
    double _last = 0;
    // The way the current scroll goes: -1 up, 1 down, 0 not yet known.
    int _direction = 0;
};
