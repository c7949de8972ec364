/*
 * Presents the stored settings as typed values without keeping copies. Each getter asks
 * AppSettings at the moment of the call, and the texts for theme, accent, mention colour and
 * orientation are parsed there and then. The constructor forwards each change signal of the
 * settings to the matching signal here, so a reader that reacts to it gets the current value.
 */
#include "settings/setting_values.h"

#include "store/app_settings.h"

SettingValues::SettingValues(AppSettings& settings, QObject* parent) : QObject(parent), _settings(settings) {
    connect(&_settings, &AppSettings::readyChanged, this, &SettingValues::readyChanged);
    connect(&_settings, &AppSettings::connectionAutoConnectChanged, this, &SettingValues::autoConnectChanged);
    connect(&_settings, &AppSettings::appThemeChanged, this, &SettingValues::appThemeChanged);
    // This one signal serves both accent and accentColor, which come from the same stored key.
    connect(&_settings, &AppSettings::appAccentChanged, this, &SettingValues::accentChanged);
    connect(&_settings, &AppSettings::appMentionColorChanged, this, &SettingValues::mentionColorChanged);
    connect(&_settings, &AppSettings::appOrientationChanged, this, &SettingValues::screenOrientationChanged);
    connect(&_settings, &AppSettings::positionShareChanged, this, &SettingValues::positionShareChanged);
    connect(&_settings, &AppSettings::positionIntervalMinChanged, this, &SettingValues::positionIntervalMinChanged);
    connect(&_settings, &AppSettings::updateAutoCheckChanged, this, &SettingValues::updateAutoCheckChanged);
    connect(&_settings, &AppSettings::updateDismissedChanged, this, &SettingValues::updateDismissedChanged);
}

bool SettingValues::ready() const { return _settings.ready(); }

bool SettingValues::autoConnect() const { return _settings.connectionAutoConnect(); }

AppTheme SettingValues::appTheme() const { return parseAppTheme(_settings.appTheme()); }

Accent SettingValues::accent() const { return parseAccent(_settings.appAccent()); }

std::optional<Accent> SettingValues::mentionColor() const { return parseMentionColor(_settings.appMentionColor()); }

// None, meaning no highlighting, becomes "" here, since the property carries plain text.
QString SettingValues::mentionColorKey() const {
    const std::optional<Accent> color = mentionColor();
    return color ? color->key : QString();
}

ScreenOrientation SettingValues::screenOrientation() const {
    return parseScreenOrientation(_settings.appOrientation());
}

bool SettingValues::positionShare() const { return _settings.positionShare(); }

int SettingValues::positionIntervalMin() const { return _settings.positionIntervalMin(); }

bool SettingValues::updateAutoCheck() const { return _settings.updateAutoCheck(); }

// An empty stored text counts as no dismissal; any other text is passed on without being parsed as
// a version.
std::optional<QString> SettingValues::updateDismissed() const {
    const QString version = _settings.updateDismissed();
    return version.isEmpty() ? std::nullopt : std::optional<QString>(version);
}

// Static, so a text read without a SettingValues object follows the rule too;
// positionIntervalMin() does not come through here but takes the number AppSettings gives.
int SettingValues::parseIntervalMin(const std::optional<QString>& text) {
    // An interval below one minute would share the position at every attempt of the service.
    return settingrule::Count::read(text, SettingDefaults::positionIntervalMin);
}
