/*
 * Keeps secrets in a hash and answers with futures that are already finished on return, failed
 * ones included, so a test gets its result without an event loop.
 */
#include "store/tables/memory_secret_store.h"

#include "store/tables/secret_store_error.h"

#include <QPromise>

namespace {

template <class T>
QFuture<T> _failed() {
    QPromise<T> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(SecretStoreError(QStringLiteral("хранилище недоступно"))));
    // A QPromise destroyed unfinished cancels its future, and the caller would then see a
    // cancellation in place of the error.
    promise.finish();
    return promise.future();
}

}  // namespace

QFuture<std::optional<QByteArray>> MemorySecretStore::read(const QString& key) {
    // Counted before the reachability test, so refused operations show in operationCount() too.
    ++_operations;
    if (!_reachable) return _failed<std::optional<QByteArray>>();
    QPromise<std::optional<QByteArray>> promise;
    promise.start();
    const auto it = _entries.constFind(key);
    // A missing key is a normal result, nullopt, and differs from a stored empty array, which
    // comes back as a present value.
    promise.addResult(it == _entries.constEnd() ? std::nullopt : std::optional<QByteArray>(*it));
    promise.finish();
    return promise.future();
}

QFuture<void> MemorySecretStore::write(const QString& key, const QByteArray& value) {
    ++_operations;
    if (!_reachable) return _failed<void>();
    _entries.insert(key, value);
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

QFuture<void> MemorySecretStore::remove(const QString& key) {
    ++_operations;
    if (!_reachable) return _failed<void>();
    _entries.remove(key);
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}
