#pragma once

#include "core/transport/link_error.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>

#include <exception>
#include <optional>
#include <utility>

// Small tools for the QFuture-based operations of the radio link.

// A future that has already completed.
inline QFuture<void> readyFuture() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

template <typename T>
QFuture<T> readyFuture(T value) {
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

// A future that has already failed with the error.
template <typename T = void>
QFuture<T> failedFuture(const LinkError& error) {
    QPromise<T> promise;
    promise.start();
    promise.setException(error);
    promise.finish();
    return promise.future();
}

// Completes a promise with the outcome of another future of the same type.
template <typename T>
void forwardOutcome(const QFuture<T>& from, QPromise<T>& to);

// The error a finished future failed with, or nothing when it succeeded. A future whose
// promise was dropped without a result counts as failed ("операция прервана").
template <typename T>
std::optional<LinkError> futureError(QFuture<T> future) {
    try {
        future.waitForFinished();
    } catch (const LinkError& e) {
        return e;
    } catch (const std::exception& e) {
        return LinkError(QString::fromUtf8(e.what()));
    } catch (...) {
        return LinkError(QStringLiteral("неизвестная ошибка"));
    }
    if (future.isCanceled() && (std::is_void_v<T> || future.resultCount() == 0))
        return LinkError(QStringLiteral("операция прервана"));
    return std::nullopt;
}

// Calls `callback(future)` on the event loop of `context` once the future has finished,
// also when it finished long ago. Nothing is called when `context` is destroyed first.
// The call is always queued, never made from inside the code that completes the future.
template <typename T, typename Callback>
void whenFinished(const QFuture<T>& future, QObject* context, Callback&& callback) {
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, cb = std::forward<Callback>(callback)]() mutable {
                         auto call = std::move(cb);
                         const QFuture<T> done = watcher->future();
                         watcher->disconnect();
                         watcher->deleteLater();
                         call(done);
                     });
    watcher->setFuture(future);
}

template <typename T>
void forwardOutcome(const QFuture<T>& from, QPromise<T>& to) {
    if (const auto error = futureError(from)) {
        to.setException(*error);
    } else if constexpr (!std::is_void_v<T>) {
        to.addResult(from.result());
    }
    to.finish();
}
