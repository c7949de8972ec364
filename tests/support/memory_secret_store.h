/*
 * Keeps the secrets in a hash and does the work of each operation inside the call, handing the
 * result back as a future. Every operation is counted first and then checked against the reachable
 * flag, so a refused one changes nothing but the count.
 */
#pragma once

#include "core/async/future_outcome.h"
#include "store/tables/secret_store.h"
#include "store/tables/secret_store_error.h"

#include <QHash>

// Secrets in memory, for tests: behaves like a reachable secure store, or like one that cannot
// be reached (every operation fails) after setReachable(false).
class MemorySecretStore : public SecretStore {
public:
    // A missing key gives nullopt, while a stored empty value gives an optional holding an empty
    // array.
    QFuture<std::optional<QByteArray>> read(const QString& key) override {
        ++_operations;
        if (!_reachable) return _unreachable<std::optional<QByteArray>>();
        const auto it = _entries.constFind(key);
        return readyFuture(it == _entries.constEnd() ? std::nullopt : std::optional<QByteArray>(*it));
    }
    QFuture<void> write(const QString& key, const QByteArray& value) override {
        ++_operations;
        if (!_reachable) return _unreachable<void>();
        _entries.insert(key, value);
        return readyFuture();
    }
    QFuture<void> remove(const QString& key) override {
        ++_operations;
        if (!_reachable) return _unreachable<void>();
        _entries.remove(key);
        return readyFuture();
    }

    // Entries stay while the store is unreachable and can be read again after setReachable(true).
    void setReachable(bool reachable) { _reachable = reachable; }
    // What is stored, for checks.
    QHash<QString, QByteArray> entries() const { return _entries; }
    int operationCount() const { return _operations; }

private:
    template <class T>
    static QFuture<T> _unreachable() {
        return failedFuture<T>(SecretStoreError(QStringLiteral("хранилище недоступно")));
    }

    QHash<QString, QByteArray> _entries;
    bool _reachable = true;
    int _operations = 0;
};
