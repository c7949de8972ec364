#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>

// Event-loop helpers for tests of asynchronous database work. The deadline only keeps a broken
// test from hanging; no test depends on timing.
template <class Predicate>
bool waitFor(Predicate done, int guardMs = 10000) {
    QDeadlineTimer guard(guardMs);
    while (!done()) {
        if (guard.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Lets the event loop run for a moment, for tests that check that nothing arrives.
inline void spinEventLoop(int ms = 50) {
    QDeadlineTimer until(ms);
    while (!until.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

template <class T>
T awaitResult(QFuture<T> future) {
    waitFor([&] { return future.isFinished(); });
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}
