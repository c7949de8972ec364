#pragma once

#include <QString>

#include <stdexcept>

// A refused node-database operation. The message is ready to show to the user.
// - format: the given bytes or file are not a usable database of this program;
// - state: the operation is not allowed now (it concerns the database in use);
// - file: the file system refused to read, write, rename or delete a file.
class NodeDbError : public std::runtime_error {
public:
    enum class Kind { format, state, file };

    NodeDbError(Kind kind, const QString& message);

    Kind kind() const { return _kind; }
    QString message() const { return QString::fromUtf8(what()); }

    // "Это не файл базы SQLite"
    static NodeDbError notSqliteFile();
    // "В файле нет данных ноды"
    static NodeDbError noNodeData();
    // "Это не база Tarvolt Mesh"
    static NodeDbError notOurDatabase();
    // "Это база открытой сейчас ноды — её заменить нельзя"
    static NodeDbError importOfOpenNode();
    // "В файле нет настроек приложения"
    static NodeDbError noAppSettings();
    // "Открытую базу удалить нельзя"
    static NodeDbError deleteOfOpenNode();

private:
    Kind _kind;
};
