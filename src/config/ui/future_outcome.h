#pragma once

#include "core/transport/future_helpers.h"

#include <QFuture>

#include <exception>
#include <optional>

// Calls `done(result, failure)` on the event loop of `context` once the future has finished:
// the result, or the failure it ended with (a future dropped without a result fails with
// "операция прервана"). Nothing is called when `context` is gone first, so a screen that has
// been left hears nothing.
template <typename T, typename Done>
void onOutcome(const QFuture<T>& future, QObject* context, Done&& done) {
    whenFinished(future, context, [call = std::forward<Done>(done)](const QFuture<T>& finished) mutable {
        std::exception_ptr failure;
        try {
            QFuture<T> copy = finished;
            copy.waitForFinished();
            if constexpr (std::is_void_v<T>) {
                if (copy.isCanceled()) throw std::runtime_error("операция прервана");
                call(failure);
            } else {
                if (copy.resultCount() == 0) throw std::runtime_error("операция прервана");
                call(std::optional<T>(copy.result()), failure);
            }
            return;
        } catch (...) {
            failure = std::current_exception();
        }
        if constexpr (std::is_void_v<T>)
            call(failure);
        else
            call(std::optional<T>(), failure);
    });
}
