#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <optional>

// A store of secrets kept outside the database files (the operating system's secure store in
// the program, memory in tests). Every operation completes on the event loop; a store that
// cannot be reached fails the operation with SecretStoreError.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The value stored under `key`, or none when there is no such entry.
    [[nodiscard]] virtual QFuture<std::optional<QByteArray>> read(const QString& key) = 0;
    // Stores (or replaces) the value under `key`.
    [[nodiscard]] virtual QFuture<void> write(const QString& key, const QByteArray& value) = 0;
    // Removes the entry; a missing entry is not an error.
    [[nodiscard]] virtual QFuture<void> remove(const QString& key) = 0;
};
