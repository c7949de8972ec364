#pragma once

// What the benchmarks that drive the event loop share: waiting for a condition or a future, the
// CPU time of the UI thread, and the median and worst of a list of timings.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QList>

#include <algorithm>
#include <ctime>
#include <functional>
#include <type_traits>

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

inline double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0.0 : values.at(values.size() / 2);
}

inline double worst(const QList<double>& values) {
    return values.isEmpty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

}  // namespace bench
