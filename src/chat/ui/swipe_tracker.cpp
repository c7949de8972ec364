#include "chat/ui/swipe_tracker.h"

#include <QtMath>

#include <algorithm>

qreal SwipeTracker::offsetAfter(qreal offset, qreal dx) { return std::clamp(offset - dx, qreal(0), maxOffset); }

SwipeTracker::Decision SwipeTracker::decide(QPointF movement) {
    if (qHypot(movement.x(), movement.y()) <= slop) return Decision::undecided;
    if (movement.x() > 0 || qAbs(movement.y()) > qAbs(movement.x())) return Decision::giveUp;
    return Decision::drag;
}

qreal SwipeTracker::iconOpacity() const { return std::min(_offset / replyOffset, qreal(1)); }

void SwipeTracker::_setOffset(qreal offset) {
    if (qFuzzyCompare(offset + 1, _offset + 1)) return;
    _offset = offset;
    emit offsetChanged();
}

void SwipeTracker::press(qreal x, qreal y) {
    const bool before = atRest();
    _down = QPointF(x, y);
    _last = QPointF(x, y);
    _givenUp = false;
    _tellRest(before);
}

void SwipeTracker::_tellRest(bool before) {
    if (atRest() != before) emit restChanged();
}

bool SwipeTracker::move(qreal x, qreal y) {
    const bool before = atRest();
    const bool moved = _move(x, y);
    _tellRest(before);
    return moved;
}

bool SwipeTracker::_move(qreal x, qreal y) {
    if (_givenUp) return false;
    const QPointF here(x, y);
    if (_down) {
        switch (decide(here - *_down)) {
            case Decision::undecided:
                return true;
            case Decision::giveUp:
                _down.reset();
                _givenUp = true;
                return false;
            case Decision::drag:
                // The drag starts where the pointer went down: the slop counts towards the offset.
                _last = *_down;
                _down.reset();
                _dragging = true;
                emit draggingChanged();
                break;
        }
    }
    if (!_dragging) return true;
    _setOffset(offsetAfter(_offset, here.x() - _last.x()));
    _last = here;
    return true;
}

bool SwipeTracker::release() {
    const bool before = atRest();
    const bool replies = _dragging && armed();
    _down.reset();
    _givenUp = false;
    if (_dragging) {
        _dragging = false;
        emit draggingChanged();
    }
    _releasedAt = _offset;
    _tellRest(before);
    return replies;
}

void SwipeTracker::springBack(qreal progress) {
    if (_dragging) return;
    const bool before = atRest();
    _setOffset(_releasedAt * (1 - std::clamp(progress, qreal(0), qreal(1))));
    _tellRest(before);
}

void SwipeTracker::reset() {
    // A release tells its own change of rest.
    release();
    const bool before = atRest();
    _releasedAt = 0;
    _setOffset(0);
    _tellRest(before);
}
