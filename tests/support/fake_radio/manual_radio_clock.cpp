/*
 * Runs timers on simulated time that moves in advance(). Timer objects belong to the caller, while
 * their schedule lives in _timers, keyed by address; starting, stopping and destroying a timer all
 * go through the clock to change its entry. advance() repeatedly takes the earliest entry, sets
 * the time, fires it and lets the event loop settle. A shared _alive flag tells timers whether the
 * clock still exists.
 */
#include "fake_radio/manual_radio_clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

class ManualRadioClock::Timer : public RadioTimer {
public:
    Timer(ManualRadioClock* clock, std::shared_ptr<bool> alive) : _clock(clock), _alive(std::move(alive)) {}
    ~Timer() override {
        // Removes the entry so that the clock cannot fire a destroyed timer. If the clock went
        // first, _clock dangles and must not be touched.
        if (*_alive) _clock->_forget(this);
    }

    void start(std::chrono::milliseconds interval, bool repeating) override {
        if (*_alive) _clock->_start(this, interval, repeating);
    }
    void stop() override {
        if (*_alive) _clock->_stop(this);
    }
    bool isActive() const override { return *_alive && _clock->_isActive(this); }

    void fire() { _fire(); }

private:
    ManualRadioClock* _clock;
    std::shared_ptr<bool> _alive;
};

ManualRadioClock::ManualRadioClock(QDateTime start) : _start0(std::move(start)), _alive(std::make_shared<bool>(true)) {
    _settle = [] { settleEvents(); };
}

void ManualRadioClock::settleEvents() {
    QAbstractEventDispatcher* dispatcher = QCoreApplication::eventDispatcher();
    if (!dispatcher) return;
    // Until a few rounds in a row find nothing to do. Loopback sockets deliver within the
    // process, so what one side wrote is readable by the next round.
    int quiet = 0;
    // Any round that did something resets the count. The upper bound ends the loop even if events
    // keep producing new ones.
    for (int round = 0; round < 100000 && quiet < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        quiet = dispatcher->processEvents(QEventLoop::AllEvents) ? 0 : quiet + 1;
    }
}

ManualRadioClock::~ManualRadioClock() { *_alive = false; }

QDateTime ManualRadioClock::now() const { return _start0.addMSecs(_elapsed.count()); }

std::unique_ptr<RadioTimer> ManualRadioClock::makeTimer() {
    auto timer = std::make_unique<Timer>(this, _alive);
    _timers[timer.get()] = Entry{timer.get()};
    return timer;
}

void ManualRadioClock::_start(Timer* timer, std::chrono::milliseconds interval, bool repeating) {
    Entry& entry = _timers[timer];
    entry.timer = timer;
    // A repeating timer gets at least 1 ms: with 0 it would stay due at the same moment and
    // advance() would never finish. A single shot may use 0.
    entry.interval = std::max(interval, std::chrono::milliseconds(repeating ? 1 : 0));
    entry.repeating = repeating;
    entry.due = _elapsed + entry.interval;
    // A restart takes a new number, so the timer queues behind others due at the same moment.
    entry.order = ++_order;
    entry.active = true;
}

void ManualRadioClock::_stop(Timer* timer) {
    const auto it = _timers.find(timer);
    if (it != _timers.end()) it->second.active = false;
}

bool ManualRadioClock::_isActive(const Timer* timer) const {
    const auto it = _timers.find(const_cast<Timer*>(timer));
    return it != _timers.end() && it->second.active;
}

void ManualRadioClock::_forget(Timer* timer) { _timers.erase(timer); }

ManualRadioClock::Entry* ManualRadioClock::_nextDue(std::chrono::milliseconds until) {
    Entry* next = nullptr;
    for (auto& [timer, entry] : _timers) {
        // A timer due exactly at the limit still counts.
        if (!entry.active || entry.due > until) continue;
        if (!next || entry.due < next->due || (entry.due == next->due && entry.order < next->order)) next = &entry;
    }
    return next;
}

int ManualRadioClock::activeTimers() const {
    int count = 0;
    for (const auto& [timer, entry] : _timers) count += entry.active ? 1 : 0;
    return count;
}

std::optional<std::chrono::milliseconds> ManualRadioClock::untilNext() const {
    std::optional<std::chrono::milliseconds> next;
    for (const auto& [timer, entry] : _timers) {
        if (entry.active && (!next || entry.due - _elapsed < *next)) next = entry.due - _elapsed;
    }
    return next;
}

void ManualRadioClock::advance(std::chrono::milliseconds duration) {
    const std::chrono::milliseconds target = _elapsed + duration;
    // Pending events may start timers, which then take part in this advance.
    if (_settle) _settle();
    while (Entry* entry = _nextDue(target)) {
        _elapsed = std::max(_elapsed, entry->due);
        Timer* timer = entry->timer;
        // The entry is updated before firing, since the action may destroy the timer and erase it.
        // The next due time builds on the previous one: a 100 ms timer under advance(250) fires at
        // 100 and 200, is next due at 300, and the clock ends at 250.
        if (entry->repeating) {
            entry->due += entry->interval;
            entry->order = ++_order;
        } else {
            entry->active = false;
        }
        // The action may stop, restart or destroy any timer, this one included.
        timer->fire();
        if (_settle) _settle();
    }
    _elapsed = target;
}
