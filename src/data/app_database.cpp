/*
 * Works out where the database files live and opens handles on them, each wrapping one Database
 * executor. A name becomes a path through pathOf, the path becomes options with the schema check,
 * and the options make the executor. Handles from the default opener work on their own thread,
 * those from onFile on the caller's.
 */
#include "data/app_database.h"

#include "data/schema_migration.h"

#include <QDir>
#include <QMutex>
#include <QStandardPaths>

#include <sqlite3.h>

#include <mutex>

namespace {

// Guards folderOverride, which may be set and read from different threads.
QMutex folderMutex;
QString folderOverride;

// SQLite's process-wide temporary directory, set once before the first file is opened.
void setTemporaryDirectoryOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        const QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        if (temp.isEmpty())
            return;
        // SQLite expects this string to come from its own allocator, hence sqlite3_mprintf; the
        // "%s" keeps percent signs in the path literal.
        sqlite3_temp_directory = sqlite3_mprintf("%s", QDir::toNativeSeparators(temp).toUtf8().constData());
    });
}

}  // namespace

QString AppDatabase::appDbName() {
    return QStringLiteral("durazodaze");
}

QString AppDatabase::nodeDbName(quint32 nodeNum) {
    return QStringLiteral("node_") + QString::number(nodeNum);
}

QString AppDatabase::documentsFolder() {
    {
        QMutexLocker lock(&folderMutex);
        if (!folderOverride.isEmpty())
            return folderOverride;
    }
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Affects paths built afterwards; an existing handle keeps its file.
void AppDatabase::setDocumentsFolder(const QString& folder) {
    QMutexLocker lock(&folderMutex);
    folderOverride = folder;
}

QString AppDatabase::pathOf(const QString& name) {
    const QString folder = documentsFolder();
    // Without this check the result would be a file in the root folder, such as "/node_7.sqlite".
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + name + QStringLiteral(".sqlite");
}

Database::Options AppDatabase::defaultOptions(const QString& path) {
    setTemporaryDirectoryOnce();
    Database::Options options;
    options.path = path;
    options.thread = Database::Thread::worker;
    options.onOpen = &SchemaMigration::openCheck;
    return options;
}

AppDatabase::AppDatabase() : AppDatabase(std::make_unique<Database>(defaultOptions(pathOf(appDbName())))) {}

AppDatabase::AppDatabase(std::unique_ptr<Database> executor, AppDatabase* appDb)
    : _db(std::move(executor)), _appDb(appDb) {}

AppDatabase::~AppDatabase() = default;

// appDb is kept as a plain pointer, so it must outlive the returned handle.
std::unique_ptr<AppDatabase> AppDatabase::forNode(quint32 nodeNum, AppDatabase* appDb) {
    return std::make_unique<AppDatabase>(std::make_unique<Database>(defaultOptions(pathOf(nodeDbName(nodeNum)))),
                                         appDb);
}

// Unlike defaultOptions, this leaves SQLite's temporary directory as it is.
std::unique_ptr<AppDatabase> AppDatabase::onFile(const QString& path, AppDatabase* appDb) {
    Database::Options options;
    options.path = path;
    options.thread = Database::Thread::caller;
    options.onOpen = &SchemaMigration::openCheck;
    return std::make_unique<AppDatabase>(std::make_unique<Database>(std::move(options)), appDb);
}

QFuture<void> AppDatabase::close() {
    return _db->close();
}
