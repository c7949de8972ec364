#include "store/app_settings.h"

#include "core/async/future_outcome.h"
#include "store/live_settings.h"

#include <QSet>

AppSettings::AppSettings(LiveSettings& settings, Writer write, QObject* parent)
    : QObject(parent), _settings(settings), _writeText(std::move(write)) {
    connect(&_settings, &LiveSettings::changed, this, &AppSettings::_onChanged);
    connect(&_settings, &LiveSettings::readyChanged, this, [this] {
        emit readyChanged();
        _emitAll();
    });
}

bool AppSettings::ready() const { return _settings.ready(); }

std::optional<QString> AppSettings::_stored(QLatin1String key) const { return _settings.value(QString(key)); }

void AppSettings::_store(QLatin1String key, const QString& text) {
    if (!_writeText) return;
    const QString name(key);
    QFuture<void> written;
    try {
        written = _writeText(name, text);
    } catch (const std::exception& error) {
        emit writeFailed(name, QString::fromUtf8(error.what()));
        return;
    }
    onOutcome(written, this, [this, name](const std::exception_ptr& failure) {
        if (failure) emit writeFailed(name, failureMessage(failure));
    });
}

void AppSettings::_onChanged(const QSet<QString>& keys) {
#define TARVOLT_SETTING_CHANGED(name, Name, key, rule, fallback) \
    if (keys.contains(SettingKeys::name)) emit name##Changed();
    TARVOLT_APP_SETTINGS(TARVOLT_SETTING_CHANGED)
#undef TARVOLT_SETTING_CHANGED
}

void AppSettings::_emitAll() {
#define TARVOLT_SETTING_EMIT(name, Name, key, rule, fallback) emit name##Changed();
    TARVOLT_APP_SETTINGS(TARVOLT_SETTING_EMIT)
#undef TARVOLT_SETTING_EMIT
}
