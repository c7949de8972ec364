#pragma once

#include "store/tables/secret_store.h"

#include <QHash>

// Secrets in memory, for tests: behaves like a reachable secure store, or like one that cannot
// be reached (every operation fails) after setReachable(false).
class MemorySecretStore : public SecretStore {
public:
    QFuture<std::optional<QByteArray>> read(const QString& key) override;
    QFuture<void> write(const QString& key, const QByteArray& value) override;
    QFuture<void> remove(const QString& key) override;

    void setReachable(bool reachable) { _reachable = reachable; }
    // What is stored, for checks.
    QHash<QString, QByteArray> entries() const { return _entries; }
    int operationCount() const { return _operations; }

private:
    QHash<QString, QByteArray> _entries;
    bool _reachable = true;
    int _operations = 0;
};
