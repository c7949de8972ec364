/*
 * Keeps the position service in step with the settings and the radio by tearing it down and
 * building it afresh. The connected signals all end in _rebuild, which holds the whole decision,
 * so no running service is ever adjusted in place. The sharer and the service come and go as a
 * pair, and the service goes first because it was built on the sharer.
 */
#include "app/position_sharing.h"

#include "core/radio/radio_session.h"
#include "mesh/position_service.h"
#include "mesh/position_sharer.h"
#include "settings/setting_values.h"
#include "store/live_sources.h"

PositionSharing::PositionSharing(LiveSources& sources, SettingValues& settings, RadioSession& radio,
                                 PositionSource& source, QObject* parent)
    : QObject(parent), _sources(sources), _settings(settings), _radio(radio), _source(source) {
    connect(&_settings, &SettingValues::positionShareChanged, this, &PositionSharing::_rebuild);
    connect(&_settings, &SettingValues::positionIntervalMinChanged, this, &PositionSharing::_rebuild);
    connect(&_sources, &LiveSources::canSendChanged, this, &PositionSharing::_rebuild);
    connect(&_sources, &LiveSources::databaseChanged, this, &PositionSharing::_rebuild);
    _rebuild();
}

PositionSharing::~PositionSharing() {
    _service.reset();
    _sharer.reset();
}

void PositionSharing::_rebuild() {
    // Remembered so that going from no service to no service stays silent, while replacing one
    // service by another is told: a pointer taken from service() is stale by then.
    const bool had = _service != nullptr;
    if (_service) {
        _service->dispose();
        _service.reset();
    }
    _sharer.reset();
    if (_settings.positionShare() && _sources.canSend()) {
        _sharer = std::make_unique<PositionSharer>(_sources.database(), _radio);
        _service =
            std::make_unique<PositionService>(*_sharer, _source, std::chrono::minutes(_settings.positionIntervalMin()));
        // Connected before start(), so that a change made while starting is passed on too.
        connect(_service.get(), &PositionService::changed, this, &PositionSharing::statusChanged);
        _service->start();
    }
    // Emitted after the members are settled, so a listener that calls service() or statusText()
    // gets the new state.
    if (had || _service) emit serviceChanged();
    emit statusChanged();
}

QString PositionSharing::statusText() const { return _service ? _service->statusText() : PositionService::idleText(); }
