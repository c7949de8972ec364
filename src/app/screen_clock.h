#pragma once

#include "nodes/clock.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

// The clock of screens that show relative times ("5 мин назад"): the local time of the program's
// clock, one tick per period (ten seconds), the first one period after it was made. No time before
// the first tick.
// The container keeps one while any screen holds it and makes a new one on the next use.
class ScreenClock : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultPeriod{10000};

    explicit ScreenClock(std::shared_ptr<const Clock> clock, std::chrono::milliseconds period = defaultPeriod,
                         QObject* parent = nullptr);

    // The time of the last tick.
    const std::optional<QDateTime>& now() const { return _now; }
    bool isRunning() const { return _timer.isActive(); }
    // Stops the ticks for good.
    void stop() { _timer.stop(); }

signals:
    void ticked(const QDateTime& now);

private:
    std::shared_ptr<const Clock> _clock;
    QTimer _timer;
    std::optional<QDateTime> _now;
};
