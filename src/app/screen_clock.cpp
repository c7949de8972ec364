#include "app/screen_clock.h"

ScreenClock::ScreenClock(std::chrono::milliseconds period, QObject* parent) : QObject(parent) {
    _timer.setInterval(period);
    connect(&_timer, &QTimer::timeout, this, [this] {
        _now = QDateTime::currentDateTime();
        emit ticked(*_now);
    });
    _timer.start();
}
