#include "app/mirror_settings.h"

#include "store/app_database.h"
#include "store/tables/setting_keys.h"

MirrorSettings::MirrorSettings(AppDatabase& db, QObject* parent) : QObject(parent) {
    _watch = db.watchSettings(this, [this](const AppDatabase::Settings& settings) {
        const MirrorConfig next{settings.value(SettingKeys::mirrorEnabled) == QLatin1String("true"),
                                settings.value(SettingKeys::mirrorAddress, QString())};
        if (_config == next) return;
        const bool wasActive = active();
        _config = next;
        emit configChanged(next);
        if (active() != wasActive) emit activeChanged(active());
    });
}

MirrorSettings::~MirrorSettings() = default;
