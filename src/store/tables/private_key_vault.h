#pragma once

#include "store/tables/secret_store.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Keeps the radio's private key out of the database files. The stored security section is
// written without its private key; the key goes to the secure store under a per-node entry and
// is merged back into the section whenever it is read, so every reader sees the whole section.
//
// Keys are held in memory once known (written or read in this run). When the secure store
// cannot be reached, a key stays in memory for this run only and a journal line says so.
// Secure-store operations run one at a time, in the order they were asked for. Lives on the
// thread of the database handles (the UI thread); callbacks run there.
class PrivateKeyVault : public QObject {
    Q_OBJECT

public:
    using JournalSink = std::function<void(const QString&)>;
    using KeyCallback = std::function<void(const std::optional<QByteArray>&)>;

    // How the key is found in and put back into the stored bytes of the section.
    struct Codec {
        // The section without its private key, and the key (none when it has no non-empty key).
        std::function<std::pair<QByteArray, std::optional<QByteArray>>(const QByteArray&)> strip;
        // The section with the key put back.
        std::function<QByteArray(const QByteArray& section, const QByteArray& key)> merge;
    };
    // The codec that edits the serialized Config message at the wire level.
    static Codec wireCodec();

    // The secure-store entry of the database with this name ("privateKey." + name).
    static QString entryFor(const QString& databaseName);

    explicit PrivateKeyVault(QObject* parent = nullptr);
    ~PrivateKeyVault() override;

    // The secure store to use; the operating system's (KeychainSecretStore) unless set.
    void setStore(std::shared_ptr<SecretStore> store);
    // Where journal lines go (the journal of the application); none drops them.
    void setJournal(JournalSink journal);
    void setCodec(Codec codec);

    // Takes the private key out of a section about to be stored and keeps it under `entry`
    // (a section without a key forgets the entry's key). Returns the bytes to store.
    QByteArray stripForStorage(const QString& entry, const QByteArray& section);
    // Calls `done` with the section, its private key merged in when one is kept for `entry`.
    void mergeForReading(const QString& entry, const QByteArray& section, std::function<void(QByteArray)> done);

    void keep(const QString& entry, const QByteArray& key);
    void forget(const QString& entry);
    // Calls `done` with the entry's key once it is known (at once when it already is).
    void withKey(const QString& entry, KeyCallback done);
    // True when the last attempt to save the entry's key in the secure store failed.
    bool isMemoryOnly(const QString& entry) const;

private:
    enum class State { unknown, loading, known };
    struct Entry {
        State state = State::unknown;
        std::optional<QByteArray> key;
        QList<KeyCallback> waiting;
        bool memoryOnly = false;
    };
    using Operation = std::function<void(std::function<void()> next)>;

    SecretStore& _secretStore();
    void _known(const QString& entry, const std::optional<QByteArray>& key);
    void _enqueue(Operation operation);
    void _runNext();
    void _journal(const QString& text);

    std::shared_ptr<SecretStore> _store;
    JournalSink _journalSink;
    Codec _codec;
    QHash<QString, Entry> _entries;
    QList<Operation> _queue;
    bool _busy = false;
};
