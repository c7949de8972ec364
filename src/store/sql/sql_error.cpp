/*
 * Sorts SQLite result codes into sentences for the user and into failures of the file or disk as
 * opposed to the statement. Both switches look at the low byte of the code alone, so an extended
 * code is treated like its primary one.
 */
#include "store/sql/sql_error.h"

#include <sqlite3.h>

SqlError::SqlError(const QString& message, int code) : std::runtime_error(message.toStdString()), _code(code) {}

QString SqlError::sentence(int code) {
    // SQLITE_IOERR_READ is 266, and 266 & 0xff gives 10, which is SQLITE_IOERR.
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return QStringLiteral("База данных занята, попробуйте ещё раз.");
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return QStringLiteral("Файл базы данных повреждён.");
        case SQLITE_FULL:
            return QStringLiteral("На диске не осталось места.");
        case SQLITE_PERM:
        case SQLITE_READONLY:
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
            return QStringLiteral("Файл базы данных недоступен.");
        default:
            return QStringLiteral("Ошибка базы данных.");
    }
}

// Code 0 and a busy or locked database give false.
bool SqlError::storageFailed() const {
    switch (primaryCode()) {
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_READONLY:
        case SQLITE_NOMEM:
            return true;
        default:
            return false;
    }
}
