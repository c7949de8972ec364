#include "support/test_home.h"

#include "store/app_database.h"
#include "support/program_run.h"

#include <QTemporaryDir>

#include <memory>
#include <vector>

QString useTemporaryHome() {
    // Kept until the program ends: what a test started may still write there as it ends.
    static std::vector<std::unique_ptr<QTemporaryDir>> homes;
    homes.push_back(std::make_unique<QTemporaryDir>());
    const QString home = homes.back()->path();
    useHome(home);
    return home;
}

void useHome(const QString& home) {
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    programrun::storeAppSettings(AppDatabase::documentsFolder(), {});
}
