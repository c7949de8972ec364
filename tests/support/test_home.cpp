#include "support/test_home.h"

#include "store/app_database.h"
#include "support/program_run.h"

#include <QTemporaryDir>

QString useTemporaryHome() {
    static QTemporaryDir home;
    useHome(home.path());
    return home.path();
}

void useHome(const QString& home) {
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    AppDatabase::setDocumentsFolder(home + QStringLiteral("/Documents"));
    programrun::storeAppSettings(AppDatabase::documentsFolder(), {});
}
