#pragma once

#include "store/tables/secret_store.h"

// The operating system's secure store through QtKeychain (Credential Manager on Windows, the
// Secret Service on Linux), all entries under one service name.
class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Tarvolt Mesh"));

    [[nodiscard]] QFuture<std::optional<QByteArray>> read(const QString& key) override;
    [[nodiscard]] QFuture<void> write(const QString& key, const QByteArray& value) override;
    [[nodiscard]] QFuture<void> remove(const QString& key) override;

private:
    QString _service;
};
