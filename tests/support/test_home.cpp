#include "support/test_home.h"

#include "store/app_database.h"
#include "support/program_run.h"

#include <QTemporaryDir>

QString useTemporaryHome() {
    static QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral(".local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
    AppDatabase::setDocumentsFolder(home.filePath(QStringLiteral("Documents")));
    programrun::storeAppSettings(AppDatabase::documentsFolder(), {});
    return home.path();
}
