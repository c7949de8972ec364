#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>

// The clock of screens that show relative times ("5 мин назад"): the current local time, one tick
// per period (ten seconds), the first one period after it was made. No time before the first tick.
// The container keeps one while any screen holds it and makes a new one on the next use.
class ScreenClock : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultPeriod{10000};

    explicit ScreenClock(std::chrono::milliseconds period = defaultPeriod, QObject* parent = nullptr);

    // The time of the last tick.
    const std::optional<QDateTime>& now() const { return _now; }
    bool isRunning() const { return _timer.isActive(); }
    // Stops the ticks for good.
    void stop() { _timer.stop(); }

signals:
    void ticked(const QDateTime& now);

private:
    QTimer _timer;
    std::optional<QDateTime> _now;
};
