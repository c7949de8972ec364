#pragma once

#include "store/app_database.h"
#include "store/node_dbs/node_db_error.h"
#include "store/sql/wait_for.h"
#include "store/tables/private_key_vault.h"
#include "support/memory_secret_store.h"
#include "support/temp_dir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>

#include <sqlite3.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

// A folder snapshot as its file names with the first bytes of their hashes.
inline void PrintTo(const QMap<QString, QByteArray>& files, std::ostream* os) {
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        *os << it.key().toStdString() << ":" << it.value().toHex().left(8).toStdString() << " ";
}

// A documents folder with the application database on a worker thread of its own (as in the
// program) and secrets kept in memory.
class NodeDbsFixture : public TempDirTest {
protected:
    void SetUp() override {
        dir = tempDir.path();
        secrets = std::make_shared<MemorySecretStore>();
        app = openApp();
    }

    void TearDown() override { app.reset(); }

    std::unique_ptr<AppDatabase> openApp() {
        auto db = std::make_unique<AppDatabase>(std::make_unique<Database>(fastOptions(dir + "/durazodaze.sqlite")));
        db->privateKeys().setStore(secrets);
        return db;
    }

    // The default opener's options without waiting for the disk on every commit.
    static Database::Options fastOptions(const QString& path) {
        Database::Options options = AppDatabase::defaultOptions(path);
        auto check = options.onOpen;
        options.onOpen = [check](SqlConnection& c) {
            c.exec(QStringLiteral("PRAGMA synchronous = OFF"));
            check(c);
        };
        options.liveQueryInterval = std::chrono::milliseconds(0);
        return options;
    }

    QString nodePath(quint32 nodeNum) const { return dir + "/node_" + QString::number(nodeNum) + ".sqlite"; }

    // A node database file of this program's schema, with the own-node record of `nodeNum`
    // and a node row for it when names are given.
    void makeNodeFile(const QString& path, qint64 ownNum, const QString& longName = {}, const QString& shortName = {}) {
        auto db = AppDatabase::onFile(path);
        db->runSync([&](SqlConnection& c) {
            c.exec("INSERT INTO my_node (id, my_node_num) VALUES (0, ?)", {ownNum});
            if (!longName.isEmpty() || !shortName.isEmpty())
                c.exec("INSERT INTO nodes (num, long_name, short_name) VALUES (?, ?, ?)",
                       {ownNum, longName, shortName});
        });
    }
    void makeNodeDb(quint32 nodeNum, const QString& longName = {}, const QString& shortName = {}) {
        makeNodeFile(nodePath(nodeNum), nodeNum, longName, shortName);
    }

    // Runs SQL text (several statements) on a file without any of the program's rules: the way
    // a file from elsewhere could have been made.
    // The active node of an import, as the store asks for it.
    static std::function<quint32()> activeIs(quint32 nodeNum) {
        return [nodeNum] { return nodeNum; };
    }

    static void rawExec(const QString& path, const QString& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
        const std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << message;
    }

    static QByteArray readFile(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return file.readAll();
    }
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // Every file of the folder with a hash of its content.
    QMap<QString, QByteArray> snapshot() const {
        QMap<QString, QByteArray> files;
        for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
            files.insert(name, QCryptographicHash::hash(readFile(dir + "/" + name), QCryptographicHash::Sha256));
        return files;
    }
    QStringList fileNames() const { return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    std::optional<QString> setting(const QString& key) { return awaitResult(app->getSetting(key)); }
    void setSetting(const QString& key, const QString& value) { awaitResult(app->setSetting(key, value)); }
    QStringList settingKeys() {
        return awaitResult(app->run([](SqlConnection& c) {
            QStringList keys;
            for (const SqlRow& row : c.query("SELECT \"key\" FROM app_settings ORDER BY \"key\""))
                keys.append(row.value(u"key").toString());
            return keys;
        }));
    }

    // The text of the failure a future ends with ("<no failure>" when it succeeds).
    template <class T>
    static QString failureOf(QFuture<T> future) {
        waitFor([&] { return future.isFinished(); });
        try {
            if constexpr (std::is_void_v<T>)
                future.waitForFinished();
            else
                future.result();
        } catch (const NodeDbError& e) {
            return e.message();
        } catch (const std::exception& e) {
            return QStringLiteral("other: ") + QString::fromUtf8(e.what());
        }
        return QStringLiteral("<no failure>");
    }

    QString dir;
    std::shared_ptr<MemorySecretStore> secrets;
    std::unique_ptr<AppDatabase> app;
};
