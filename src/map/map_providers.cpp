#include "map/map_providers.h"

#include "nodes/node_providers.h"
#include "store/live_settings.h"
#include "store/tables/setting_keys.h"
#include "store/tables/setting_values.h"

MapProviders::MapProviders(LiveSources& sources, LiveSettings& settings, NodeProviders& nodes, QObject* parent)
    : QObject(parent), _settings(settings) {
    _points = new MapPointsModel(sources, *nodes.nodes(), *nodes.settings(), this);
    connect(&_settings, &LiveSettings::changed, this, [this](const QSet<QString>& keys) {
        if (keys.contains(SettingKeys::mapStyle)) emit mapStyleChanged();
        if (keys.contains(SettingKeys::mapCluster)) emit clusterChanged();
        if (keys.contains(SettingKeys::mapRotate)) emit rotateChanged();
    });
}

MapStyle MapProviders::mapStyle() const { return parseMapStyle(_settings.value(SettingKeys::mapStyle)); }

bool MapProviders::cluster() const {
    return settingFlag(_settings.value(SettingKeys::mapCluster), SettingDefaults::mapCluster);
}

bool MapProviders::rotate() const {
    return settingFlag(_settings.value(SettingKeys::mapRotate), SettingDefaults::mapRotate);
}

void MapProviders::setFocusNode(std::optional<quint32> nodeNum) {
    if (nodeNum == _focus) return;
    _focus = nodeNum;
    emit focusChanged();
}
