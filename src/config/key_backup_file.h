#pragma once

#include "config/key_backup.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The key backup file the user saves and opens: UTF-8 JSON with the members "format"
// ("tarvolt-mesh-keys"), "version" (1) and "keys" (the backups), indented by two blanks.
class KeyBackupFile {
public:
    KeyBackupFile() = delete;

    static QString format() { return QStringLiteral("tarvolt-mesh-keys"); }
    static constexpr int version = 1;
    // The most bytes a key file may have: room for a few hundred backups (one is about 250 bytes).
    static constexpr qsizetype maxFileSize = 65536;

    // The file's bytes for the backups, in the given order.
    static QByteArray encode(const QList<KeyBackup>& backups);
    // The acceptable backups of a file, in file order, at least one. Fails with ConfigFormatError:
    // "Файл не похож на резервную копию ключа" (not UTF-8 JSON of the format, or "keys" not an
    // array), "Файл сохранён более новой версией приложения" (version missing, not a whole number
    // or above 1), "В файле нет ключей" (no acceptable backup), "Файл слишком большой для резервной
    // копии ключа" (more than maxFileSize bytes).
    static QList<KeyBackup> decode(const QByteArray& bytes);
    // "durazodaze-key-" + the node id's eight hexadecimal digits + ".json".
    static QString fileName(quint32 num);
};
