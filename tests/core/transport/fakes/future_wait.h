#pragma once

#include "core/async/future_outcome.h"
#include "core/transport/link_error.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFuture>

#include <functional>

// Runs the event loop until the future has finished (or a generous guard limit passes, so
// that a broken test fails instead of hanging). True when it finished.
template <typename T>
bool waitForFuture(const QFuture<T>& future, int guardMs = 10000) {
    QDeadlineTimer guard(guardMs);
    while (!future.isFinished() && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    // Let queued continuations of the future run too.
    QCoreApplication::processEvents();
    return future.isFinished();
}

// Runs the event loop until the condition holds or the guard limit passes.
inline bool waitUntil(const std::function<bool()>& condition, int guardMs = 10000) {
    QDeadlineTimer guard(guardMs);
    while (!condition() && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return condition();
}

// Lets every event that is already queued run (and the ones those post), without waiting.
inline void drainEvents(int rounds = 5) {
    for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents();
}

// The message of the error a finished future failed with, or "" when it succeeded.
template <typename T>
QString futureErrorText(const QFuture<T>& future) {
    const auto error = futureError(future);
    return error ? error->message() : QString();
}
