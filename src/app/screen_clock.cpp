/*
 * Reads the given clock at each timer tick and stores the time before signalling it, so a slot
 * finds now() already updated.
 */
#include "app/screen_clock.h"

ScreenClock::ScreenClock(std::shared_ptr<const Clock> clock, std::chrono::milliseconds period, QObject* parent)
    : QObject(parent), _clock(std::move(clock)) {
    _timer.setInterval(period);
    connect(&_timer, &QTimer::timeout, this, [this] {
        _now = localDateTime(_clock->now());
        emit ticked(*_now);
    });
    _timer.start();
}
