#pragma once

#include "map/map_points_model.h"
#include "map/map_style.h"

#include <QObject>

#include <optional>

class AppSettings;
class LiveSources;
class NodeProviders;

// What the map watches beside the node list: its points, the settings of its look (mapStyle,
// mapCluster, mapRotate) and the node it is asked to centre on (set by the node page, kept
// for the run; 0 for none).
class MapProviders : public QObject {
    Q_OBJECT
    Q_PROPERTY(MapPointsModel* points READ points CONSTANT)
    Q_PROPERTY(QString mapStyle READ mapStyleText NOTIFY mapStyleChanged)
    Q_PROPERTY(bool cluster READ cluster NOTIFY clusterChanged)
    Q_PROPERTY(bool rotate READ rotate NOTIFY rotateChanged)
    Q_PROPERTY(qint64 focusNode READ focusNodeOrZero WRITE setFocusNodeNum NOTIFY focusChanged)

public:
    MapProviders(LiveSources& sources, AppSettings& settings, NodeProviders& nodes, QObject* parent = nullptr);

    MapPointsModel* points() const { return _points; }
    // Auto, light, dark or topo by name; auto otherwise.
    MapStyle mapStyle() const;
    QString mapStyleText() const { return mapStyleName(mapStyle()); }
    // On by default.
    bool cluster() const;
    // Off by default.
    bool rotate() const;

    const std::optional<quint32>& focusNode() const { return _focus; }
    qint64 focusNodeOrZero() const { return _focus.value_or(0); }
    void setFocusNode(std::optional<quint32> nodeNum);
    void setFocusNodeNum(qint64 nodeNum) {
        setFocusNode(nodeNum > 0 && nodeNum <= 0xFFFFFFFFll ? std::optional<quint32>(quint32(nodeNum)) : std::nullopt);
    }

signals:
    void mapStyleChanged();
    void clusterChanged();
    void rotateChanged();
    void focusChanged();

private:
    AppSettings& _settings;
    MapPointsModel* _points = nullptr;
    std::optional<quint32> _focus;
};
