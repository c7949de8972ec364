/*
 * Gives the typed application settings the shape the node screens use: an area, a layout and
 * jamming zones, with three signals that say which group changed. Area, correction and layout are
 * read afresh on each call, so they cannot go stale. The zones alone are kept decoded, and
 * _onZonesChanged renews that copy.
 */
#include "nodes/node_settings.h"

#include "store/app_settings.h"

NodeSettings::NodeSettings(AppSettings& settings, QObject* parent) : QObject(parent), _settings(settings) {
    connect(&_settings, &AppSettings::nodesAreaEnabledChanged, this, &NodeSettings::areaChanged);
    connect(&_settings, &AppSettings::nodesAreaRadiusKmChanged, this, &NodeSettings::areaChanged);
    connect(&_settings, &AppSettings::nodesAreaCenterChanged, this, &NodeSettings::areaChanged);
    connect(&_settings, &AppSettings::mapCorrectionChanged, this, &NodeSettings::positionRulesChanged);
    connect(&_settings, &AppSettings::mirrorJammerZonesChanged, this, &NodeSettings::_onZonesChanged);
    connect(&_settings, &AppSettings::nodesLayoutChanged, this, &NodeSettings::nodeLayoutChanged);
    // Decoded here so that jammerZones() is right before any change arrives and the first change
    // has something to compare with.
    _zones = JammerZones::decode(_settings.mirrorJammerZones());
}

bool NodeSettings::areaEnabled() const { return _settings.nodesAreaEnabled(); }

double NodeSettings::parseRadiusKm(const std::optional<QString>& text) {
    return settingrule::PositiveDecimal::read(text, SettingDefaults::nodesAreaRadiusKm);
}

double NodeSettings::areaRadiusKm() const { return _settings.nodesAreaRadiusKm(); }

std::optional<GeoPoint> NodeSettings::areaCenter() const { return parseLatLon(_settings.nodesAreaCenter()); }

std::optional<NodeArea> NodeSettings::nodeArea() const {
    if (!areaEnabled()) return std::nullopt;
    // Enabled without a readable centre counts as no area, so no node is filtered against a
    // made-up point.
    const std::optional<GeoPoint> center = areaCenter();
    if (!center) return std::nullopt;
    return NodeArea{*center, areaRadiusKm()};
}

bool NodeSettings::positionCorrection() const { return _settings.mapCorrection(); }

NodeLayout NodeSettings::nodeLayout() const { return NodeLayout::decode(_settings.nodesLayout()); }

void NodeSettings::_onZonesChanged() {
    const JammerZones zones = JammerZones::decode(_settings.mirrorJammerZones());
    // Text that is stored differently but decodes to equal zones is not announced.
    if (zones == _zones) return;
    _zones = zones;
    emit positionRulesChanged();
}
