/*
 * Turns the list's scroll reports into the follow flag and the jump signal. Positions and rests
 * count only between a scroll's start and its end, and direct choices and scroll outcomes both
 * pass through setFollow, which signals real changes only.
 */
#include "connection/ui/journal_follow.h"

#include <utility>

void JournalFollow::setFollow(bool on) {
    if (on == _follow) return;
    _follow = on;
    emit followChanged();
    if (_follow) _jump();
}

void JournalFollow::scrollStarted(double position, double maxPosition) {
    _last = position;
    _direction = 0;
    if (!_scrolling) {
        _scrolling = true;
        emit scrollingChanged();
    }
    _recompute(position, maxPosition);
}

void JournalFollow::scrolledTo(double position, double maxPosition) {
    if (!_scrolling || position == _last) return;
    const int direction = position < _last ? -1 : 1;
    _last = position;
    if (direction == _direction) return;
    // The first way the scroll goes is no turn.
    const bool turned = _direction != 0;
    _direction = direction;
    if (turned) _recompute(position, maxPosition);
}

void JournalFollow::scrollEnded(double position, double maxPosition) {
    if (!_scrolling) return;
    // Runs while _scrolling is still set, so a flag that turns on here only marks the jump as
    // waiting, and the exchange below sends one jump instead of two.
    _recompute(position, maxPosition);
    _scrolling = false;
    _direction = 0;
    emit scrollingChanged();
    if (std::exchange(_jumpWaits, false) && _follow) emit jumpToEnd();
}

void JournalFollow::contentChanged() {
    if (_follow) _jump();
}

void JournalFollow::_recompute(double position, double maxPosition) { setFollow(followsAt(position, maxPosition)); }

void JournalFollow::_jump() {
    if (_scrolling)
        _jumpWaits = true;
    else
        emit jumpToEnd();
}
