#include "store/sql/sql_error.h"

SqlError::SqlError(const QString& message, int code) : std::runtime_error(message.toStdString()), _code(code) {}
