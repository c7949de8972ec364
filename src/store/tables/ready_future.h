#pragma once

#include <QFuture>
#include <QPromise>

#include <exception>

// Futures that are finished when they are made: with a value, or failed with an exception
// (used where a call is refused before any work is queued).
namespace readyfuture {

template <class T>
QFuture<T> value(T v) {
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(v));
    promise.finish();
    return promise.future();
}

inline QFuture<void> done() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

template <class T>
QFuture<T> failed(std::exception_ptr error) {
    QPromise<T> promise;
    promise.start();
    promise.setException(error);
    promise.finish();
    return promise.future();
}

}  // namespace readyfuture
