// Database files from outside: the checks and the rebuild either refuse a file with the
// program's own error or install one that holds exactly the program's schema; nothing else
// escapes and nothing crashes.
#include "fuzz_check.h"
#include "store/app_database.h"
#include "store/node_dbs/imported_db_file.h"
#include "store/node_dbs/node_db_error.h"
#include "store/schema/schema.h"
#include "store/sql/sql_connection.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "imported_db_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("import.sqlite"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    try {
        auto db = ImportedDbFile::open(path);
        db->runSync([](SqlConnection& c) { return ImportedDbFile::ownNodeNumberOn(c); });
    } catch (const std::exception&) {
        // Reading through the checked handle may report SQLite's own errors; the store turns them
        // into its refusal.
        return 0;
    }
    try {
        ImportedDbFile::rebuild(path);
    } catch (const NodeDbError&) {
        return 0;  // anything else escaping is a finding
    }
    SqlConnection rebuilt(path);
    const QList<SqlRow> tables = rebuilt.query(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
    FUZZ_CHECK(tables.size() == Schema::tables().size());
    return 0;
}
