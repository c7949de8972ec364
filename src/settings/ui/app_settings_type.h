#pragma once

#include "store/app_settings.h"

#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

// The typed application settings as the QML type AppSettings of the settings module (pages reach
// the one object through AppSettingsModel.settings).
struct AppSettingsForeign {
    Q_GADGET
    QML_FOREIGN(AppSettings)
    QML_NAMED_ELEMENT(AppSettings)
    QML_UNCREATABLE("The application settings are given by AppSettingsModel.settings")
};
