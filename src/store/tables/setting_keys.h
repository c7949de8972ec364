#pragma once

#include "store/tables/app_setting_table.h"

#include <QLatin1String>

// The stored keys of the application settings (values are texts in app_settings), one constant per
// row of TARVOLT_APP_SETTINGS.
namespace SettingKeys {
#define TARVOLT_SETTING_KEY(name, Name, key, rule, fallback) inline constexpr QLatin1String name{key};
TARVOLT_APP_SETTINGS(TARVOLT_SETTING_KEY)
#undef TARVOLT_SETTING_KEY
}  // namespace SettingKeys

// The values that hold while a key is not set, from the same rows.
namespace SettingDefaults {
#define TARVOLT_SETTING_DEFAULT(name, Name, key, rule, fallback) \
    inline constexpr settingrule::rule::Constant name = settingrule::rule::Constant(fallback);
TARVOLT_APP_SETTINGS(TARVOLT_SETTING_DEFAULT)
#undef TARVOLT_SETTING_DEFAULT
}  // namespace SettingDefaults
