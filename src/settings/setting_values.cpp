#include "settings/setting_values.h"

#include "store/app_database.h"
#include "store/live_settings.h"
#include "store/live_sources.h"
#include "store/tables/app_setting_keys.h"
#include "store/tables/setting_keys.h"
#include "store/tables/setting_values.h"

#include <QSet>

SettingValues::SettingValues(LiveSources& sources, LiveSettings& settings, QObject* parent)
    : QObject(parent), _sources(sources), _settings(settings) {
    connect(&_settings, &LiveSettings::readyChanged, this, &SettingValues::readyChanged);
    connect(&_settings, &LiveSettings::changed, this, &SettingValues::_onChanged);
}

bool SettingValues::ready() const { return _settings.ready(); }

bool SettingValues::autoConnect() const {
    return settingFlag(_settings.value(SettingKeys::connectionAutoConnect), SettingDefaults::connectionAutoConnect);
}

AppTheme SettingValues::appTheme() const { return parseAppTheme(_settings.value(SettingKeys::appTheme)); }

Accent SettingValues::accent() const { return parseAccent(_settings.value(SettingKeys::appAccent)); }

std::optional<Accent> SettingValues::mentionColor() const {
    return parseMentionColor(_settings.value(SettingKeys::appMentionColor));
}

QString SettingValues::mentionColorKey() const {
    const std::optional<Accent> color = mentionColor();
    return color ? color->key : QString();
}

ScreenOrientation SettingValues::screenOrientation() const {
    return parseScreenOrientation(_settings.value(SettingKeys::appOrientation));
}

bool SettingValues::positionShare() const {
    return settingFlag(_settings.value(SettingKeys::positionShare), SettingDefaults::positionShare);
}

int SettingValues::positionIntervalMin() const {
    return parseIntervalMin(_settings.value(SettingKeys::positionIntervalMin));
}

bool SettingValues::updateAutoCheck() const {
    return settingFlag(_settings.value(SettingKeys::updateAutoCheck), SettingDefaults::updateAutoCheck);
}

std::optional<QString> SettingValues::updateDismissed() const { return _settings.value(SettingKeys::updateDismissed); }

bool SettingValues::nodeMuted(qint64 nodeNum) const {
    return settingFlag(_settings.value(AppSettingKeys::nodeMuted(nodeNum)), false);
}

QString SettingValues::nodeNote(qint64 nodeNum) const {
    return _settings.value(AppSettingKeys::nodeNote(nodeNum)).value_or(QString());
}

std::optional<int> SettingValues::parseWholeNumber(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    bool ok = false;
    const int value = text->toInt(&ok);
    if (!ok) return std::nullopt;
    return value;
}

int SettingValues::parseIntervalMin(const std::optional<QString>& text) {
    // An interval below one minute would share the position at every attempt of the service.
    return settingrule::Count::read(text, SettingDefaults::positionIntervalMin);
}

QFuture<void> SettingValues::saveSetting(const QString& key, const QString& value) {
    return _sources.database().setSetting(key, value);
}

void SettingValues::save(const QString& key, const QString& value) {
    saveSetting(key, value).onFailed(this, [this, key](const std::exception& error) {
        emit saveFailed(key, QString::fromUtf8(error.what()));
    });
}

void SettingValues::_onChanged(const QSet<QString>& keys) {
    const bool all = keys.isEmpty();
    auto touched = [&](QLatin1String key) { return all || keys.contains(key); };
    if (touched(SettingKeys::connectionAutoConnect)) emit autoConnectChanged();
    if (touched(SettingKeys::appTheme)) emit appThemeChanged();
    if (touched(SettingKeys::appAccent)) emit accentChanged();
    if (touched(SettingKeys::appMentionColor)) emit mentionColorChanged();
    if (touched(SettingKeys::appOrientation)) emit screenOrientationChanged();
    if (touched(SettingKeys::positionShare)) emit positionShareChanged();
    if (touched(SettingKeys::positionIntervalMin)) emit positionIntervalMinChanged();
    if (touched(SettingKeys::updateAutoCheck)) emit updateAutoCheckChanged();
    if (touched(SettingKeys::updateDismissed)) emit updateDismissedChanged();
    static const QString mutePrefix = AppSettingKeys::nodeMuted(0).chopped(1);
    static const QString notePrefix = AppSettingKeys::nodeNote(0).chopped(1);
    for (const QString& key : keys) {
        bool ok = false;
        if (key.startsWith(mutePrefix)) {
            const qint64 num = key.mid(mutePrefix.size()).toLongLong(&ok);
            if (ok) emit nodeMutedChanged(num);
        } else if (key.startsWith(notePrefix)) {
            const qint64 num = key.mid(notePrefix.size()).toLongLong(&ok);
            if (ok) emit nodeNoteChanged(num);
        }
    }
}
