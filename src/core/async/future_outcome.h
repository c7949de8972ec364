#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QString>

#include <concepts>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

// The QFuture helpers of every layer, all under one rule for how a future ended:
// - with its value (a void future: finished without being cancelled);
// - with the exception its promise was given;
// - interrupted: the promise was dropped or cancelled before a value arrived. This is reported
//   as the failure OperationInterrupted ("операция прервана"); result() is never called on a
//   future that has no result.

// The failure of an operation whose promise was dropped or cancelled without an outcome.
class OperationInterrupted : public std::runtime_error {
public:
    OperationInterrupted();
};

// A future that has already completed.
[[nodiscard]] QFuture<void> readyFuture();

template <typename T>
[[nodiscard]] QFuture<T> readyFuture(T value) {
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

// A future that has already failed with the exception.
template <typename T = void>
[[nodiscard]] QFuture<T> failedFuture(std::exception_ptr failure) {
    QPromise<T> promise;
    promise.start();
    promise.setException(std::move(failure));
    promise.finish();
    return promise.future();
}

template <typename T = void, typename E>
requires std::derived_from<E, std::exception>
[[nodiscard]] QFuture<T> failedFuture(const E& error) { return failedFuture<T>(std::make_exception_ptr(error)); }

// The failure of a finished future: its exception, OperationInterrupted when it ended without
// its value, nothing when it has it.
template <typename T>
std::exception_ptr failureOf(QFuture<T> future) {
    try {
        future.waitForFinished();
    } catch (...) {
        return std::current_exception();
    }
    bool interrupted = false;
    if constexpr (std::is_void_v<T>)
        interrupted = future.isCanceled();
    else
        interrupted = future.resultCount() == 0;
    return interrupted ? std::make_exception_ptr(OperationInterrupted()) : nullptr;
}

// The value of a finished future; its failure (as failureOf reads it) is thrown instead.
template <typename T>
T resultOf(QFuture<T> future) {
    if (std::exception_ptr failure = failureOf(future)) std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>) return future.result();
}

// Lets a started operation finish on its own, for the few whose outcome nobody acts on: a link
// closed after its error was already reported, teardown in a destructor. Every other future is
// read (the functions that return one are [[nodiscard]]).
template <typename T>
void ignoreOutcome(const QFuture<T>&) {}

// A failure that has a sentence of its own for the user beside its raw text (what()), such as a
// database error whose engine speaks English: toasts and pages show the sentence, the journal
// keeps the raw text.
class ExplainedFailure {
public:
    virtual ~ExplainedFailure() = default;
    virtual QString userMessage() const = 0;
};

// What a failure says to the user, in every toast and page: an ExplainedFailure's sentence,
// otherwise what() of a standard exception (the program's own error types carry their Russian
// message there), "неизвестная ошибка" for anything else; empty for no failure.
QString failureMessage(const std::exception_ptr& failure);

// The raw text of a failure, for the journal: what() of a standard exception as it was thrown,
// otherwise as failureMessage.
QString failureDetail(const std::exception_ptr& failure);

// Calls `callback(future)` on the event loop of `context` once the future has finished, also
// when it finished long ago. Nothing is called when `context` is destroyed first. The call is
// always queued, never made from inside the code that completes the future.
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

// Like whenFinished, with the outcome read by the rule: `done(value, failure)` (a void future:
// `done(failure)`), where exactly one of the value and the failure is set.
template <typename T, typename Done>
void onOutcome(const QFuture<T>& future, QObject* context, Done&& done) {
    whenFinished(future, context, [call = std::forward<Done>(done)](const QFuture<T>& finished) mutable {
        std::exception_ptr failure = failureOf(finished);
        if constexpr (std::is_void_v<T>)
            call(failure);
        else if (failure)
            call(std::optional<T>(), failure);
        else
            call(std::optional<T>(finished.result()), failure);
    });
}

// Completes a promise with the outcome of a finished future of the same type.
template <typename T>
void forwardOutcome(const QFuture<T>& from, QPromise<T>& to) {
    if (std::exception_ptr failure = failureOf(from)) {
        to.setException(failure);
    } else if constexpr (!std::is_void_v<T>) {
        to.addResult(from.result());
    }
    to.finish();
}
