/*
 * Joins two separately stored settings into one value; both change signals and the constructor
 * lead to the same read, which compares before it tells anyone.
 */
#include "app/mirror_settings.h"

#include "store/app_settings.h"

MirrorSettings::MirrorSettings(AppSettings& settings, QObject* parent) : QObject(parent), _settings(settings) {
    connect(&_settings, &AppSettings::mirrorEnabledChanged, this, &MirrorSettings::_read);
    connect(&_settings, &AppSettings::mirrorAddressChanged, this, &MirrorSettings::_read);
    // Nobody can be connected to this object yet, so a value found here is to be taken from
    // config().
    _read();
}

void MirrorSettings::_read() {
    if (!_settings.ready()) return;
    const MirrorConfig next{_settings.mirrorEnabled(), _settings.mirrorAddress()};
    // An empty optional equals no config, so the first read after the settings are ready counts as
    // a change.
    if (_config == next) return;
    // Taken before the assignment because active() looks at _config.
    const bool wasActive = active();
    _config = next;
    emit configChanged(next);
    if (active() != wasActive) emit activeChanged(active());
}
