/*
 * Runs the automatic release check and decides what to announce. `_latest` holds what the check
 * found, and `badge()` compares it with the dismissed version on each read, so a dismissal needs
 * no new check. The user's own check returns its future and leaves this state alone.
 */
#include "settings/update_badge.h"

#include "settings/release_source.h"
#include "settings/setting_values.h"
#include "store/app_settings.h"

#include <QPromise>

#include <stdexcept>

UpdateBadge::UpdateBadge(SettingValues& settings, ReleaseSource* source, QString installedVersion, QObject* parent)
    : QObject(parent), _settings(settings), _source(source), _installed(std::move(installedVersion)) {
    // `_autoCheck` is empty until the settings are ready, so the first value seen always counts as
    // a change, even when it is off.
    auto follow = [this] {
        if (!_settings.ready()) return;
        const bool on = _settings.updateAutoCheck();
        if (_autoCheck == on) return;
        _autoCheck = on;
        _check();
    };
    connect(&_settings, &SettingValues::readyChanged, this, follow);
    connect(&_settings, &SettingValues::updateAutoCheckChanged, this, follow);
    connect(&_settings, &SettingValues::updateDismissedChanged, this, &UpdateBadge::badgeChanged);
    follow();
}

void UpdateBadge::_check() {
    // Outdates replies still on their way: switching on, off and on again gives 1, 2 and 3, and
    // only reply 3 is taken.
    const int generation = ++_generation;
    const bool had = _latest.has_value();
    _latest.reset();
    _checking = false;
    if (*_autoCheck && _source) {
        _checking = true;
        ++_checks;
        checkForUpdate(*_source, _installed)
            .then(this,
                  [this, generation](const std::optional<AppRelease>& release) {
                      if (generation != _generation) return;
                      _checking = false;
                      _latest = release;
                      emit latestChanged();
                      emit badgeChanged();
                  })
            .onFailed(this, [this, generation] {
                // No `badgeChanged` here, because `_latest` was already emptied when the check
                // began.
                if (generation != _generation) return;
                _checking = false;
                emit latestChanged();
            });
    }
    emit latestChanged();
    if (had) emit badgeChanged();
}

std::optional<AppRelease> UpdateBadge::badge() const {
    if (!_latest || _settings.updateDismissed() == _latest->version) return std::nullopt;
    return _latest;
}

void UpdateBadge::dismiss() {
    if (const std::optional<AppRelease> shown = badge()) _settings.store().setUpdateDismissed(shown->version);
}

QFuture<std::optional<AppRelease>> UpdateBadge::checkNow() {
    if (!_source) {
        QPromise<std::optional<AppRelease>> promise;
        promise.start();
        promise.setException(
            std::make_exception_ptr(std::runtime_error("проверка обновлений не настроена в этой сборке")));
        promise.finish();
        return promise.future();
    }
    return checkForUpdate(*_source, _installed);
}

void UpdateBadge::recheck() {
    // Tests whether the setting has been read, not whether it is on; `_check` dereferences it and
    // needs a value.
    if (_autoCheck) _check();
}
