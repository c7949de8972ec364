/*
 * Builds the refusals of node-database operations, each pairing a fixed text with a kind that
 * callers can branch on.
 */
#include "store/node_dbs/node_db_error.h"

// The text is kept as UTF-8 in the base class, and message() decodes it as UTF-8; the two must
// stay in step.
NodeDbError::NodeDbError(Kind kind, const QString& message) : std::runtime_error(message.toStdString()), _kind(kind) {}

NodeDbError NodeDbError::notSqliteFile() {
    return NodeDbError(Kind::format, QStringLiteral("Это не файл базы SQLite"));
}

NodeDbError NodeDbError::noNodeData() { return NodeDbError(Kind::format, QStringLiteral("В файле нет данных ноды")); }

NodeDbError NodeDbError::notOurDatabase() {
    return NodeDbError(Kind::format, QStringLiteral("Это не база Tarvolt Mesh"));
}

NodeDbError NodeDbError::importOfOpenNode() {
    return NodeDbError(Kind::format, QStringLiteral("Это база открытой сейчас ноды — её заменить нельзя"));
}

NodeDbError NodeDbError::noAppSettings() {
    return NodeDbError(Kind::format, QStringLiteral("В файле нет настроек приложения"));
}

// The one factory here with Kind::state.
NodeDbError NodeDbError::deleteOfOpenNode() {
    return NodeDbError(Kind::state, QStringLiteral("Открытую базу удалить нельзя"));
}
