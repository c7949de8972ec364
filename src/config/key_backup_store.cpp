/*
 * Stores key backups as separate entries of a secret store and keeps a JSON list of their node
 * numbers next to them. Each public operation is packed into a closure, queued, and started once
 * the one before it has finished, so the read, change and write of the list in one save or remove
 * cannot mix with another's. The caller holds the future of a promise that the closure fulfils
 * with a result or an exception. A failed operation ends its own future and the queue moves on.
 */
#include "config/key_backup_store.h"

#include "core/async/future_outcome.h"
#include "store/tables/keychain_secret_store.h"
#include "store/tables/secret_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPromise>

#include <algorithm>

namespace {

// A missing entry, or text that is not a JSON array, gives an empty list. Elements that are not
// whole numbers from 0 to 4294967295 are dropped, and so are repeats.
QList<quint32> _numbersOf(const std::optional<QByteArray>& text) {
    QList<quint32> numbers;
    if (!text) return numbers;
    const QJsonDocument document = QJsonDocument::fromJson(*text);
    for (const QJsonValue& value : document.array()) {
        const double d = value.toDouble(-1);
        // The range is tested before the casts because converting a double outside it to quint32
        // is undefined. The cast back catches fractions: 7.5 becomes 7 and no longer matches.
        if (d >= 0 && d <= 4294967295.0 && d == double(quint32(d)) && !numbers.contains(quint32(d)))
            numbers.append(quint32(d));
    }
    return numbers;
}

}  // namespace

KeyBackupStore::KeyBackupStore(std::shared_ptr<SecretStore> store, QObject* parent)
    : QObject(parent), _store(store ? std::move(store) : std::make_shared<KeychainSecretStore>()) {}

KeyBackupStore::~KeyBackupStore() = default;

QString KeyBackupStore::keyOf(quint32 num) { return QStringLiteral("keyBackup.") + QString::number(num); }

QString KeyBackupStore::indexKey() { return QStringLiteral("keyBackups"); }

QFuture<QList<KeyBackup>> KeyBackupStore::all() {
    return _enqueue<QList<KeyBackup>>([this] {
        return _readIndex()
            .then(this,
                  [this](const QList<quint32>& numbers) {
                      // Each entry read in turn; the list grows as they arrive.
                      auto found = std::make_shared<QList<KeyBackup>>();
                      // Starts finished; each pass hangs the next read on the end, so an empty
                      // list of numbers gives an empty result at once.
                      QFuture<void> chain = readyFuture();
                      for (const quint32 num : numbers) {
                          chain =
                              chain
                                  .then(this,
                                        [this, num, found] {
                                            return _store->read(keyOf(num))
                                                .then(this, [found](const std::optional<QByteArray>& text) {
                                                    // A listed number may lack its entry, for instance
                                                    // when remove() deleted the entry but failed to
                                                    // write the list.
                                                    if (!text) return;
                                                    if (std::optional<KeyBackup> backup = KeyBackup::fromJson(*text))
                                                        found->append(*backup);
                                                });
                                        })
                                  .unwrap();
                      }
                      return chain.then(this, [found] {
                          QList<KeyBackup> list = *found;
                          // Stable, so backups with equal times keep the order of the list.
                          std::stable_sort(list.begin(), list.end(),
                                           [](const KeyBackup& a, const KeyBackup& b) { return a.time > b.time; });
                          return list;
                      });
                  })
            .unwrap();
    });
}

QFuture<std::optional<KeyBackup>> KeyBackupStore::save(quint32 num, const QString& priv,
                                                       const std::optional<QString>& name) {
    return _enqueue<std::optional<KeyBackup>>([this, num, priv, name] {
        return KeyBackup::make(num, priv, name)
            .then(this,
                  [this, num](const std::optional<KeyBackup>& backup) -> QFuture<std::optional<KeyBackup>> {
                      if (!backup) return readyFuture(std::optional<KeyBackup>());
                      // The entry goes first: if this write fails, the list never gains a number
                      // that has no entry.
                      return _store->write(keyOf(num), backup->toJson().toJson())
                          .then(this, [this] { return _readIndex(); })
                          .unwrap()
                          .then(this,
                                [this, num](QList<quint32> numbers) {
                                    if (numbers.contains(num)) return readyFuture();
                                    numbers.append(num);
                                    return _writeIndex(numbers);
                                })
                          .unwrap()
                          .then(this, [backup] { return backup; });
                  })
            .unwrap();
    });
}

QFuture<void> KeyBackupStore::remove(quint32 num) {
    return _enqueue<void>([this, num] {
        return _store->remove(keyOf(num))
            .then(this, [this] { return _readIndex(); })
            .unwrap()
            .then(this,
                  [this, num](QList<quint32> numbers) {
                      // removeAll returns how many it took out; with 0 the list is unchanged and
                      // needs no write.
                      if (!numbers.removeAll(num)) return readyFuture();
                      return _writeIndex(numbers);
                  })
            .unwrap();
    });
}

QFuture<QList<quint32>> KeyBackupStore::_readIndex() {
    return _store->read(indexKey()).then(this, [](const std::optional<QByteArray>& text) { return _numbersOf(text); });
}

QFuture<void> KeyBackupStore::_writeIndex(const QList<quint32>& numbers) {
    QJsonArray array;
    for (const quint32 num : numbers) array.append(qint64(num));
    return _store->write(indexKey(), QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// The promise is shared because std::function needs a copyable closure and QPromise can only be
// moved. It is started here, so the caller's future counts as running while the work still waits
// in the queue.
template <class T>
QFuture<T> KeyBackupStore::_enqueue(std::function<QFuture<T>()> work) {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> result = promise->future();
    _queue.append([this, work = std::move(work), promise]() -> QFuture<void> {
        QFuture<T> done;
        // A throw before any future exists must still end the caller's future, and a finished
        // future goes back so that the queue continues.
        try {
            done = work();
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
            return readyFuture();
        }
        // Taking the future instead of its value makes this run after a failure too; the exception
        // goes to the promise and not to the queue.
        return done.then(this, [promise](QFuture<T> finished) {
            try {
                if constexpr (std::is_void_v<T>) {
                    resultOf(finished);
                } else {
                    promise->addResult(resultOf(finished));
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
    });
    if (!_busy) _runNext();
    return result;
}

// _busy stays true from here until the queue is found empty, so _enqueue() merely appends while an
// operation is under way.
void KeyBackupStore::_runNext() {
    if (_queue.isEmpty()) {
        _busy = false;
        return;
    }
    _busy = true;
    Operation operation = _queue.takeFirst();
    // The next one starts from the event loop: an operation that finished at once (a store in
    // memory) does not nest the rest of the queue inside it.
    whenFinished(operation(), this, [this](const QFuture<void>&) { _runNext(); });
}
