#pragma once

#include "core/radio/radio_clock.h"

#include <QDateTime>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

// A clock that stands still until the test moves it. Its timers fire only inside
// `advance`, one at a time in the order of their due times (timers due at the same moment in
// the order they were started), with the clock set to each one's due time while its action
// runs. Before the first and after every firing `settle` runs (by default it runs the event
// loop until it is idle), so that what a timer's action set going on the event loop (a write,
// the radio's answer to it) happens before the next timer fires.
class ManualRadioClock : public RadioClock {
public:
    explicit ManualRadioClock(QDateTime start = QDateTime(QDate(2026, 3, 14), QTime(12, 0)));
    ~ManualRadioClock() override;

    QDateTime now() const override;
    std::unique_ptr<RadioTimer> makeTimer() override;

    // Moves the clock on, firing every timer that falls due on the way.
    void advance(std::chrono::milliseconds duration);
    // Time passed since the clock was made.
    std::chrono::milliseconds elapsed() const { return _elapsed; }
    // Running timers, and the time until the next one is due (none when no timer runs).
    int activeTimers() const;
    std::optional<std::chrono::milliseconds> untilNext() const;

    void setSettle(std::function<void()> settle) { _settle = std::move(settle); }
    // Runs the event loop until nothing is left to do: posted events, ready sockets, due
    // Qt timers. The default settle.
    static void settleEvents();

private:
    class Timer;
    friend class Timer;

    struct Entry {
        Timer* timer = nullptr;
        std::chrono::milliseconds due{0};
        std::chrono::milliseconds interval{0};
        bool repeating = false;
        quint64 order = 0;
        bool active = false;
    };

    void _start(Timer* timer, std::chrono::milliseconds interval, bool repeating);
    void _stop(Timer* timer);
    bool _isActive(const Timer* timer) const;
    void _forget(Timer* timer);
    Entry* _nextDue(std::chrono::milliseconds until);

    QDateTime _start0;
    std::chrono::milliseconds _elapsed{0};
    quint64 _order = 0;
    std::map<Timer*, Entry> _timers;
    std::function<void()> _settle;
    std::shared_ptr<bool> _alive;
};
