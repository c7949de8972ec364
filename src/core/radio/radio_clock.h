#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

// The clock and timers the radio session and its send queue run on. The program uses the
// system's (`SystemRadioClock`); tests put in a clock they move by hand, so that periods
// of seconds or minutes pass at once and in a fixed order.

// A one-shot or repeating timer. Its action runs on the event loop of the clock's thread;
// destroying the timer stops it.
class RadioTimer {
public:
    using Action = std::function<void()>;

    virtual ~RadioTimer() = default;

    // (Re)starts the timer; a running one starts over.
    virtual void start(std::chrono::milliseconds interval, bool repeating = false) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    void setAction(Action action) { _action = std::move(action); }

protected:
    // Runs the action (the timer may be destroyed by it).
    void _fire() {
        if (_action) {
            Action action = _action;
            action();
        }
    }

private:
    Action _action;
};

class RadioClock {
public:
    virtual ~RadioClock() = default;

    // The current local time.
    virtual QDateTime now() const = 0;
    // A new stopped timer.
    virtual std::unique_ptr<RadioTimer> makeTimer() = 0;
};

// The system's clock and Qt's timers (precise timers, so that short periods keep their
// order).
class SystemRadioClock : public RadioClock {
public:
    QDateTime now() const override;
    std::unique_ptr<RadioTimer> makeTimer() override;
};
