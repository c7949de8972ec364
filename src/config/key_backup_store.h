#pragma once

#include "config/key_backup.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class SecretStore;

// The key backups in the operating system's secure store: one entry per node number
// ("keyBackup." + number, the backup's compact JSON), saving again replaces it. A secure store
// cannot list its entries, so the store also keeps the list of node numbers that have a backup
// in an entry of its own ("keyBackups", a JSON array of numbers; no secret in it).
//
// Operations run one at a time in the order they were asked for; their results arrive on this
// object's thread. Failures of the secure store reach the caller (SecretStoreError).
class KeyBackupStore : public QObject {
    Q_OBJECT

public:
    // Over the given secure store; the operating system's (KeychainSecretStore) when null.
    explicit KeyBackupStore(std::shared_ptr<SecretStore> store = nullptr, QObject* parent = nullptr);
    ~KeyBackupStore() override;

    // The entry of a node number's backup.
    static QString keyOf(quint32 num);
    // The entry that lists the node numbers with a backup.
    static QString indexKey();

    // Every readable backup, newest first; entries that do not read as a backup are skipped and
    // stay in the store.
    [[nodiscard]] QFuture<QList<KeyBackup>> all();
    // Makes a backup of the private key text and stores it; nothing (and nothing written) when
    // the text is not standard Base64 of 32 bytes.
    [[nodiscard]] QFuture<std::optional<KeyBackup>> save(quint32 num, const QString& priv,
                                                         const std::optional<QString>& name = std::nullopt);
    // Removes the backup of a node number.
    [[nodiscard]] QFuture<void> remove(quint32 num);

private:
    using Operation = std::function<QFuture<void>()>;

    [[nodiscard]] QFuture<QList<quint32>> _readIndex();
    [[nodiscard]] QFuture<void> _writeIndex(const QList<quint32>& numbers);
    template <class T>
    [[nodiscard]] QFuture<T> _enqueue(std::function<QFuture<T>()> work);
    void _runNext();

    std::shared_ptr<SecretStore> _store;
    QList<Operation> _queue;
    bool _busy = false;
};
