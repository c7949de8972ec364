#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

// Runs the event loop until `done` holds; false when the guard time ran out first. The guard only
// catches a hang: every wait of these tests ends on an event, never on the clock.
inline bool waitFor(const std::function<bool()>& done, int guardMs = 15000) {
    QDeadlineTimer guard(guardMs);
    while (!done()) {
        if (guard.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Lets queued work run for a while (to show that something does NOT happen).
inline void spin(int ms) {
    QDeadlineTimer until(ms);
    while (!until.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The result of a future once it finished; its failure is thrown again.
template <class T>
T await(QFuture<T> future) {
    EXPECT_TRUE(waitFor([&] { return future.isFinished(); }));
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

// The failure of a future as E, or none when it succeeded or failed otherwise.
template <class E, class T>
std::optional<E> failureOf(QFuture<T> future) {
    EXPECT_TRUE(waitFor([&] { return future.isFinished(); }));
    try {
        future.waitForFinished();
    } catch (const E& e) {
        return e;
    } catch (...) {
        ADD_FAILURE() << "failed with another kind of error";
    }
    return std::nullopt;
}
