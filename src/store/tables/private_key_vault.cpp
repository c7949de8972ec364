/*
 * Keeps private keys out of the stored sections: a key is cut out before a section is saved, held
 * in a secret store under its entry name, and put back when the section is read. Memory is the
 * first source: an entry, once known, answers at once, and the secret store is read only for
 * entries not yet known. Store operations run one at a time through a queue, in the order they
 * were asked for, and each must call its next() to let the following one start. Failures go to the
 * journal and do not reach the callers.
 */
#include "store/tables/private_key_vault.h"

#include "core/async/future_outcome.h"
#include "store/sql/error_text.h"
#include "store/tables/keychain_secret_store.h"
#include "store/tables/security_blob_wire.h"

#include <QFuture>

#include <exception>

PrivateKeyVault::Codec PrivateKeyVault::wireCodec() {
    Codec codec;
    codec.strip = [](const QByteArray& section) {
        const SecurityBlobWire::Split split = SecurityBlobWire::strip(section);
        return std::make_pair(split.blob, split.key);
    };
    codec.merge = [](const QByteArray& section, const QByteArray& key) {
        return SecurityBlobWire::merge(section, key);
    };
    return codec;
}

// One entry per database: "mesh" gives "privateKey.mesh".
QString PrivateKeyVault::entryFor(const QString& databaseName) { return QStringLiteral("privateKey.") + databaseName; }

PrivateKeyVault::PrivateKeyVault(QObject* parent) : QObject(parent), _codec(wireCodec()) {}

PrivateKeyVault::~PrivateKeyVault() = default;

void PrivateKeyVault::setStore(std::shared_ptr<SecretStore> store) { _store = std::move(store); }

void PrivateKeyVault::setJournal(JournalSink journal) { _journalSink = std::move(journal); }

void PrivateKeyVault::setCodec(Codec codec) { _codec = std::move(codec); }

// Returns the section without its key at once, while the write or removal in the secret store
// finishes later. A section that carries no key counts as an order to forget the old one.
QByteArray PrivateKeyVault::stripForStorage(const QString& entry, const QByteArray& section) {
    const auto [stored, key] = _codec.strip(section);
    if (key)
        keep(entry, *key);
    else
        forget(entry);
    return stored;
}

void PrivateKeyVault::mergeForReading(const QString& entry, const QByteArray& section,
                                      std::function<void(QByteArray)> done) {
    // The callback may run before this call returns, if the key is already known, or later, after
    // the read. Without a key the section is passed on unchanged.
    withKey(entry, [this, section, done = std::move(done)](const std::optional<QByteArray>& key) {
        done(key ? _codec.merge(section, *key) : section);
    });
}

void PrivateKeyVault::keep(const QString& entry, const QByteArray& key) {
    const Entry& current = _entries[entry];
    // A key held only in memory passes this test, so keeping the same key again retries a failed
    // write.
    if (current.state == State::known && current.key == key && !current.memoryOnly)
        return;  // already in the secure store
    // Made known before the write is queued, so readers get the new key without waiting for the
    // store.
    _known(entry, key);
    _enqueue([this, entry, key](std::function<void()> next) {
        // The continuation runs in the thread of this object, where the entries and the queue are
        // used. It takes the future itself, so it is called after a failure too and next() is
        // still reached.
        _secretStore().write(entry, key).then(this, [this, entry, next](QFuture<void> f) {
            try {
                resultOf(f);
                _entries[entry].memoryOnly = false;
            } catch (...) {
                _entries[entry].memoryOnly = true;
                _journal(QStringLiteral("Хранилище ключей: закрытый ключ не сохранён (%1); он хранится только в "
                                        "памяти до закрытия программы")
                             .arg(errorText(std::current_exception())));
            }
            next();
        });
    });
}

void PrivateKeyVault::forget(const QString& entry) {
    const Entry& current = _entries[entry];
    // Nothing to remove. An entry not yet looked up goes on, since the store may hold a key from
    // an earlier run.
    if (current.state == State::known && !current.key) return;
    _known(entry, std::nullopt);
    _enqueue([this, entry](std::function<void()> next) {
        _secretStore().remove(entry).then(this, [this, next](QFuture<void> f) {
            try {
                resultOf(f);
            } catch (...) {
                _journal(QStringLiteral("Хранилище ключей: старый закрытый ключ не удалён (%1)")
                             .arg(errorText(std::current_exception())));
            }
            next();
        });
    });
}

void PrivateKeyVault::withKey(const QString& entry, KeyCallback done) {
    Entry& e = _entries[entry];
    if (e.state == State::known) {
        done(e.key);
        return;
    }
    // Joins the waiting list before the state is tested, so three calls during one load cause a
    // single read and all three are answered by it.
    e.waiting.append(std::move(done));
    if (e.state == State::loading) return;
    e.state = State::loading;
    _enqueue([this, entry](std::function<void()> next) {
        _secretStore().read(entry).then(this, [this, entry, next](QFuture<std::optional<QByteArray>> f) {
            // Stays empty if the read fails, so the waiting callers still get an answer: no key.
            std::optional<QByteArray> key;
            try {
                key = resultOf(f);
            } catch (...) {
                _journal(QStringLiteral("Хранилище ключей: закрытый ключ не прочитан (%1)")
                             .arg(errorText(std::current_exception())));
            }
            // A key kept or forgotten meanwhile is newer than what was read.
            if (_entries[entry].state == State::loading) _known(entry, key);
            next();
        });
    });
}

bool PrivateKeyVault::isMemoryOnly(const QString& entry) const {
    // A lookup by constFind, so asking about an unknown entry gives false and does not create it.
    const auto it = _entries.constFind(entry);
    return it != _entries.constEnd() && it->memoryOnly;
}

SecretStore& PrivateKeyVault::_secretStore() {
    // Created at the first store operation, so a store set before then keeps the system keychain
    // from being opened.
    if (!_store) _store = std::make_shared<KeychainSecretStore>();
    return *_store;
}

void PrivateKeyVault::_known(const QString& entry, const std::optional<QByteArray>& key) {
    Entry& e = _entries[entry];
    e.state = State::known;
    e.key = key;
    // Emptied before the callbacks run: one that calls withKey() again finds the entry known and
    // is answered directly, and the list being walked cannot change.
    const QList<KeyCallback> waiting = std::exchange(e.waiting, {});
    for (const KeyCallback& callback : waiting) callback(key);
}

// Keeps the store in step with the calls: for keep() followed by forget(), the removal starts only
// after the write has ended, so the key does not come back.
void PrivateKeyVault::_enqueue(Operation operation) {
    _queue.append(std::move(operation));
    if (!_busy) _runNext();
}

void PrivateKeyVault::_runNext() {
    if (_queue.isEmpty()) {
        _busy = false;
        return;
    }
    // Set before the operation starts, so anything queued from inside it waits its turn.
    _busy = true;
    Operation operation = _queue.takeFirst();
    operation([this] { _runNext(); });
}

void PrivateKeyVault::_journal(const QString& text) {
    if (_journalSink) _journalSink(text);
}
