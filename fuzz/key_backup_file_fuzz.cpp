// Key backup files the user opens: only the file format error escapes, every backup read holds a
// private key of exactly 32 bytes, and what is read is written back and read again unchanged.
//
// Input: the bytes of a file.
#include "config/config_format_error.h"
#include "config/key_backup_file.h"
#include "fuzz_app.h"
#include "fuzz_check.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzApplication("key_backup_file_fuzz");
    QList<KeyBackup> backups;
    try {
        backups = KeyBackupFile::decode(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const ConfigFormatError& error) {
        FUZZ_CHECK(!error.message().isEmpty());
        return 0;
    }
    FUZZ_CHECK(!backups.isEmpty());
    for (const KeyBackup& backup : backups) FUZZ_CHECK(QByteArray::fromBase64(backup.priv.toLatin1()).size() == 32);
    FUZZ_CHECK(KeyBackupFile::decode(KeyBackupFile::encode(backups)) == backups);
    return 0;
}
