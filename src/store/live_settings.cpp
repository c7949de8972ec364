/*
 * Mirrors the settings table in memory and reports differences by key. A result replaces the whole
 * map after a comparison with the old one; a failure leaves the last map in place, and the next
 * result clears the error.
 */
#include "store/live_settings.h"

#include "core/async/future_outcome.h"
#include "store/app_database.h"
#include "store/live_sources.h"

#include <exception>

LiveSettings::LiveSettings(LiveSources& sources, QObject* parent) : QObject(parent), _sources(sources) {
    connect(&_sources, &LiveSources::databaseChanged, this, &LiveSettings::_bind);
    _bind();
}

LiveSettings::~LiveSettings() = default;

std::optional<QString> LiveSettings::value(const QString& key) const {
    const auto found = _values.constFind(key);
    if (found == _values.constEnd()) return std::nullopt;
    return found.value();
}

void LiveSettings::_bind() {
    // Values stay as they are until the new handle answers: settings are the same whichever node
    // database is active.
    _watch.reset();
    _watch = _sources.database().watchSettings(
        this, [this](const QMap<QString, QString>& settings) { _onSettings(settings); },
        [this](std::exception_ptr failure) {
            _error = failureMessage(failure);
            _errorDetail = failureDetail(failure);
            emit failed(_error, _errorDetail);
        });
}

void LiveSettings::_onSettings(const QMap<QString, QString>& settings) {
    QSet<QString> keys;
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it) {
        const auto old = _values.constFind(it.key());
        if (!_ready || old == _values.constEnd() || old.value() != it.value()) keys.insert(it.key());
    }
    // Second pass for removed keys: with {a, b} before and {a} now it adds b, which the loop over
    // the new map cannot meet.
    for (auto it = _values.constBegin(); it != _values.constEnd(); ++it)
        if (!settings.contains(it.key())) keys.insert(it.key());
    _values = settings;
    _error.clear();
    _errorDetail.clear();
    // All fields are updated before the signals, so slots that call value() or ready() see the new
    // state. An empty table still announces its first result, with an empty key set.
    const bool first = !_ready;
    _ready = true;
    if (first) emit readyChanged();
    if (first || !keys.isEmpty()) emit changed(keys);
}
