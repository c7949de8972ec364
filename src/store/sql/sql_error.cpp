#include "store/sql/sql_error.h"

#include <sqlite3.h>

SqlError::SqlError(const QString& message, int code) : std::runtime_error(message.toStdString()), _code(code) {}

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
