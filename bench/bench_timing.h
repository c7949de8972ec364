#pragma once

// What the benchmarks that drive the event loop share: waiting for a condition or a future (spinning
// or sleeping between events), the CPU time of the UI thread, a timer that tells the UI thread's
// turns, and the median and worst of a list of timings.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFuture>
#include <QList>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>
#include <type_traits>
#include <utility>

namespace bench {

// Runs the event loop until `done`; false when the guard ran out first.
inline bool spinUntil(const std::function<bool()>& done, int guardMs = 60000) {
    QDeadlineTimer guard(guardMs);
    while (!done()) {
        if (guard.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        // What the application's own loop does between events; processEvents() outside a
        // running loop leaves deleted items waiting forever.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Runs the application's event loop as the program's own loop runs it (sleeping until an event or
// a timer is due, so that the UI thread's CPU time is the program's work) until `done`, looked at
// every 20 ms; false when the guard ran out first.
inline bool runUntil(const std::function<bool()>& done, qint64 guardMs) {
    QEventLoop loop;
    QElapsedTimer guard;
    guard.start();
    bool reached = done();
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        reached = done();
        if (reached || guard.elapsed() > guardMs) loop.quit();
    });
    if (!reached) {
        look.start();
        loop.exec();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return reached;
}

template <class T>
T wait(QFuture<T> future) {
    spinUntil([&] { return future.isFinished(); });
    if constexpr (!std::is_void_v<T>) return future.result();
}

// CPU time of this thread in milliseconds: what the work costs, whatever else runs on the machine.
inline double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// A 5 ms timer that stands in for the window: each time it runs it tells `turn` how long the UI
// thread took to come back to it (wall time in milliseconds, its period included: a turn of the
// event loop and what was queued behind it) and how much of that was the UI thread's own CPU time
// (the rest it waited: for a core, or for another thread such as the render thread).
class TurnProbe {
public:
    explicit TurnProbe(std::function<void(double wallMs, double cpuMs)> turn) : _turn(std::move(turn)) {
        _timer.setInterval(5);
        _timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            const double wall = double(_sinceTick.nsecsElapsed()) / 1e6;
            const double cpu = threadCpuMs();
            _sinceTick.restart();
            _turn(wall, cpu - _cpuAtTick);
            _cpuAtTick = cpu;
        });
    }
    void start() {
        _sinceTick.start();
        _cpuAtTick = threadCpuMs();
        _timer.start();
    }
    void stop() { _timer.stop(); }

private:
    std::function<void(double, double)> _turn;
    QTimer _timer;
    QElapsedTimer _sinceTick;
    double _cpuAtTick = 0.0;
};

inline double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0.0 : values.at(values.size() / 2);
}

inline double worst(const QList<double>& values) {
    return values.isEmpty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

}  // namespace bench
