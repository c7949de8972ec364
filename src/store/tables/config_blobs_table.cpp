/*
 * Stores and reads configuration sections while keeping the radio's private key out of the table.
 * Writes go through _write, which checks the row and has the vault strip the security section
 * before the insert is queued on the database's thread. Reads run the other way: the row is
 * fetched, then _merge restores the key before the caller's future or callback gets it. That merge
 * may finish later, so results travel through promises and callbacks.
 */
#include "store/tables/config_blobs_table.h"

#include "core/async/future_outcome.h"
#include "store/app_database.h"
#include "store/tables/private_key_vault.h"

#include <QPointer>
#include <QPromise>

namespace {

// The key is bound as a parameter, so its characters cannot change the statement.
SqlExpr _byKey(const QString& key) { return SqlExpr(QStringLiteral("\"key\" = ?"), {QVariant(key)}); }

}  // namespace

ConfigBlobsTable::ConfigBlobsTable(AppDatabase& db, PrivateKeyVault& vault, QString secretEntry)
    : _db(db), _vault(vault), _entry(std::move(secretEntry)) {}

QFuture<qint64> ConfigBlobsTable::upsert(const ConfigBlobsCompanion& row) { return _write(row, true); }

QFuture<qint64> ConfigBlobsTable::insert(const ConfigBlobsCompanion& row) { return _write(row, false); }

QFuture<qint64> ConfigBlobsTable::_write(ConfigBlobsCompanion row, bool upsert) {
    // A default OnConflict resolves nothing, so a plain insert fails on a stored key.
    const sqlstatement::OnConflict conflict = upsert ? Table::conflictOn() : sqlstatement::OnConflict();
    try {
        // The check comes before the vault is involved, so a row that does not fit the table is
        // refused without touching the secret.
        Table::check(row, conflict);
        // A security section that does not parse is refused here, before anything is written.
        if (row.key.hasValue() && row.key.value() == securityKey() && row.data.hasValue())
            row.data = _vault.stripForStorage(_entry, row.data.value());
    } catch (...) {
        // Errors raised here reach the caller through the future, like those raised by the
        // database work.
        return failedFuture<qint64>(std::current_exception());
    }
    return _db.run([row, conflict](SqlConnection& c) { return Table::insertOn(c, row, conflict); });
}

// For any key but the security one, done runs before this returns; for the security section it may
// run later. Callers must therefore not rely on either timing, and must capture what done needs by
// value.
void ConfigBlobsTable::_merge(ConfigBlob row, std::function<void(ConfigBlob)> done) {
    if (row.key != securityKey()) {
        done(std::move(row));
        return;
    }
    _vault.mergeForReading(_entry, row.data, [row, done = std::move(done)](QByteArray data) mutable {
        row.data = std::move(data);
        done(std::move(row));
    });
}

QFuture<std::optional<ConfigBlob>> ConfigBlobsTable::get(const QString& key) {
    // The promise is shared because both the continuation and the later merge callback need it;
    // whichever path ends the read must finish it exactly once.
    auto promise = std::make_shared<QPromise<std::optional<ConfigBlob>>>();
    promise->start();
    QFuture<std::optional<ConfigBlob>> result = promise->future();
    // The vault is the continuation's context, so the merge starts on the vault's thread, not the
    // database's. Taking the future instead of its value lets the continuation run after a failed
    // query too, where resultOf rethrows the error.
    _db.run([key](SqlConnection& c) { return Table::selectOneOn(c, _byKey(key)); })
        .then(&_vault, [this, promise](QFuture<std::optional<ConfigBlob>> f) {
            std::optional<ConfigBlob> row;
            try {
                row = resultOf(f);
            } catch (...) {
                promise->setException(std::current_exception());
                promise->finish();
                return;
            }
            if (!row) {
                promise->addResult(std::nullopt);
                promise->finish();
                return;
            }
            _merge(*row, [promise](ConfigBlob merged) {
                promise->addResult(std::optional<ConfigBlob>(std::move(merged)));
                promise->finish();
            });
        });
    return result;
}

QFuture<ConfigBlobsTable::Rows> ConfigBlobsTable::all() {
    auto promise = std::make_shared<QPromise<Rows>>();
    promise->start();
    QFuture<Rows> result = promise->future();
    _db.run([](SqlConnection& c) { return Table::selectOn(c, {}, QStringLiteral("\"key\"")); })
        .then(&_vault, [this, promise](QFuture<Rows> f) {
            Rows rows;
            try {
                rows = resultOf(f);
            } catch (...) {
                promise->setException(std::current_exception());
                promise->finish();
                return;
            }
            // At most one row holds the security key, so the loop stops there. With
            // "cannedMessages", "config.security" and "ringtone", row 1 is merged and put back at
            // index 1, keeping the key order.
            for (qsizetype i = 0; i < rows.size(); ++i) {
                if (rows.at(i).key != securityKey()) continue;
                // The list is copied into the callback because the merge may outlive this
                // continuation.
                _merge(rows.at(i), [promise, rows, i](ConfigBlob merged) mutable {
                    rows[i] = std::move(merged);
                    promise->addResult(rows);
                    promise->finish();
                });
                return;
            }
            // Reached only without a security row; otherwise the merge callback completes the
            // promise.
            promise->addResult(rows);
            promise->finish();
        });
    return result;
}

std::unique_ptr<LiveQuery> ConfigBlobsTable::watch(const QString& key, QObject* context,
                                                   std::function<void(const std::optional<ConfigBlob>&)> onResult,
                                                   ErrorHandler onError) {
    // The security section is merged before it is handed on; that may wait for the secure
    // store. The token lives as long as the watch's callback, so a merge that finishes after
    // the watch ended (or after its context went away) is dropped.
    auto token = std::make_shared<int>(0);
    return _db.watch(
        {shape().name}, [key](SqlConnection& c) { return Table::selectOneOn(c, _byKey(key)); }, context,
        [this, token, context = QPointer<QObject>(context), onResult](const std::optional<ConfigBlob>& row) {
            if (!row) {
                onResult(std::nullopt);
                return;
            }
            // Capturing the token itself would keep it alive and defeat the expiry check, so the
            // merge holds only a weak reference.
            std::weak_ptr<int> weak = token;
            _merge(*row, [weak, context, onResult](ConfigBlob merged) {
                if (!weak.expired() && context) onResult(std::optional<ConfigBlob>(std::move(merged)));
            });
        },
        std::move(onError));
}

QFuture<int> ConfigBlobsTable::remove(const SqlExpr& where) {
    return _db.run([where](SqlConnection& c) { return deleteOn(c, where); });
}

int ConfigBlobsTable::deleteOn(SqlConnection& connection, const SqlExpr& where) {
    return Table::deleteOn(connection, where);
}
