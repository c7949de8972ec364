#include "nodes/node_settings.h"

#include "store/live_settings.h"
#include "store/tables/setting_keys.h"
#include "store/tables/setting_values.h"

#include <cmath>

NodeSettings::NodeSettings(LiveSettings& settings, QObject* parent) : QObject(parent), _settings(settings) {
    connect(&_settings, &LiveSettings::changed, this, &NodeSettings::_onChanged);
    _zones = JammerZones::decode(_settings.value(SettingKeys::mirrorJammerZones));
}

bool NodeSettings::areaEnabled() const {
    return settingFlag(_settings.value(SettingKeys::nodesAreaEnabled), SettingDefaults::nodesAreaEnabled);
}

double NodeSettings::parseRadiusKm(const std::optional<QString>& text) {
    return settingrule::PositiveDecimal::read(text, SettingDefaults::nodesAreaRadiusKm);
}

double NodeSettings::areaRadiusKm() const { return parseRadiusKm(_settings.value(SettingKeys::nodesAreaRadiusKm)); }

std::optional<GeoPoint> NodeSettings::areaCenter() const {
    return parseLatLon(_settings.value(SettingKeys::nodesAreaCenter));
}

std::optional<NodeArea> NodeSettings::nodeArea() const {
    if (!areaEnabled()) return std::nullopt;
    const std::optional<GeoPoint> center = areaCenter();
    if (!center) return std::nullopt;
    return NodeArea{*center, areaRadiusKm()};
}

bool NodeSettings::positionCorrection() const {
    return settingFlag(_settings.value(SettingKeys::mapCorrection), SettingDefaults::mapCorrection);
}

NodeLayout NodeSettings::nodeLayout() const { return NodeLayout::decode(_settings.value(SettingKeys::nodesLayout)); }

void NodeSettings::_onChanged(const QSet<QString>& keys) {
    if (keys.contains(SettingKeys::nodesAreaEnabled) || keys.contains(SettingKeys::nodesAreaRadiusKm) ||
        keys.contains(SettingKeys::nodesAreaCenter))
        emit areaChanged();
    bool rules = keys.contains(SettingKeys::mapCorrection);
    if (keys.contains(SettingKeys::mirrorJammerZones)) {
        const JammerZones zones = JammerZones::decode(_settings.value(SettingKeys::mirrorJammerZones));
        if (!(zones == _zones)) {
            _zones = zones;
            rules = true;
        }
    }
    if (rules) emit positionRulesChanged();
    if (keys.contains(SettingKeys::nodesLayout)) emit nodeLayoutChanged();
}
