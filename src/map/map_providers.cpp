/*
 * Keeps no copy of the look settings: the getters read AppSettings at each call and its change
 * signals are passed on as this object's own, so only the focus node is state held here.
 */
#include "map/map_providers.h"

#include "nodes/node_providers.h"
#include "store/app_settings.h"

MapProviders::MapProviders(LiveSources& sources, AppSettings& settings, NodeProviders& nodes, QObject* parent)
    : QObject(parent), _settings(settings) {
    _points = new MapPointsModel(sources, *nodes.nodes(), *nodes.settings(), this);
    connect(&_settings, &AppSettings::mapStyleChanged, this, &MapProviders::mapStyleChanged);
    connect(&_settings, &AppSettings::mapClusterChanged, this, &MapProviders::clusterChanged);
    connect(&_settings, &AppSettings::mapRotateChanged, this, &MapProviders::rotateChanged);
}

MapStyle MapProviders::mapStyle() const { return parseMapStyle(_settings.mapStyle()); }

bool MapProviders::cluster() const { return _settings.mapCluster(); }

bool MapProviders::rotate() const { return _settings.mapRotate(); }

void MapProviders::setFocusNode(std::optional<quint32> nodeNum) {
    // Naming the node that is already in focus emits nothing, and neither does clearing an empty
    // focus.
    if (nodeNum == _focus) return;
    _focus = nodeNum;
    emit focusChanged();
}
