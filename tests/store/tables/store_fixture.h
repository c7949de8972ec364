#pragma once

#include "qt_print.h"
#include "store/app_database.h"
#include "store/sql/wait_for.h"
#include "store/tables/private_key_vault.h"
#include "support/memory_secret_store.h"
#include "support/temp_dir.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

// An application database and a linked node database (node 5) in a temporary folder, each on a
// worker thread of its own as in the program, with secrets kept in memory.
class StoreFixture : public TempDirTest {
protected:
    void SetUp() override {
        secrets = std::make_shared<MemorySecretStore>();
        app = open(QStringLiteral("durazodaze"), nullptr);
        app->privateKeys().setStore(secrets);
        app->privateKeys().setJournal([this](const QString& line) { journal.append(line); });
        node = open(QStringLiteral("node_5"), app.get());
    }

    void TearDown() override {
        node.reset();
        app.reset();
    }

    std::unique_ptr<AppDatabase> open(const QString& name, AppDatabase* appDb) {
        Database::Options options = AppDatabase::defaultOptions(path(name + QStringLiteral(".sqlite")));
        auto check = options.onOpen;
        options.onOpen = [check](SqlConnection& c) {
            // The tests write row by row; waiting for the disk on every commit only slows them.
            c.exec(QStringLiteral("PRAGMA synchronous = OFF"));
            check(c);
        };
        options.liveQueryInterval = std::chrono::milliseconds(0);
        return std::make_unique<AppDatabase>(std::make_unique<Database>(std::move(options)), appDb);
    }

    // Rows of a raw query on a handle's own file.
    static QList<SqlRow> rows(AppDatabase& db, const QString& sql, const QVariantList& params = {}) {
        return awaitResult(db.run([sql, params](SqlConnection& c) { return c.query(sql, params); }));
    }
    static qint64 count(AppDatabase& db, const QString& table) {
        return rows(db, QStringLiteral("SELECT COUNT(*) AS n FROM \"%1\"").arg(table)).first().value(u"n").toLongLong();
    }
    static void exec(AppDatabase& db, const QString& sql, const QVariantList& params = {}) {
        awaitResult(db.run([sql, params](SqlConnection& c) { c.exec(sql, params); }));
    }

    // Collects every delivery of a watch.
    template <class T>
    struct Collector {
        QObject context;
        QList<T> results;
        std::unique_ptr<LiveQuery> query;
        bool waitForCount(qsizetype n) {
            return waitFor([&] { return results.size() >= n; });
        }
    };

    std::shared_ptr<MemorySecretStore> secrets;
    QStringList journal;
    std::unique_ptr<AppDatabase> app;
    std::unique_ptr<AppDatabase> node;
};
