#pragma once

#include "core/geo/geo.h"
#include "nodes/jammer_zones.h"
#include "nodes/node_area.h"
#include "nodes/node_layout.h"

#include <QObject>

#include <optional>

class LiveSettings;

// The settings the node list, the map and the node pages follow, parsed with their defaults:
// the node area ("nodes.area.enabled", "nodes.area.radiusKm", "nodes.area.center"), the position
// correction ("map.correction"), the jamming zones ("mirror.jammerZones") and the row layout
// ("nodes.layout").
class NodeSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool areaEnabled READ areaEnabled NOTIFY areaChanged)
    Q_PROPERTY(double areaRadiusKm READ areaRadiusKm NOTIFY areaChanged)
    Q_PROPERTY(bool hasAreaCenter READ hasAreaCenter NOTIFY areaChanged)
    Q_PROPERTY(double areaCenterLat READ areaCenterLat NOTIFY areaChanged)
    Q_PROPERTY(double areaCenterLon READ areaCenterLon NOTIFY areaChanged)
    Q_PROPERTY(bool positionCorrection READ positionCorrection NOTIFY positionRulesChanged)

public:
    static constexpr double defaultRadiusKm = 100.0;

    explicit NodeSettings(LiveSettings& settings, QObject* parent = nullptr);

    // "nodes.area.enabled": on only when "true".
    bool areaEnabled() const;
    // "nodes.area.radiusKm": a finite decimal number above 0; 100 for anything else.
    double areaRadiusKm() const;
    // "nodes.area.center": "lat, lon" within ±90 and ±180; none otherwise.
    std::optional<GeoPoint> areaCenter() const;
    bool hasAreaCenter() const { return areaCenter().has_value(); }
    double areaCenterLat() const { return areaCenter().value_or(GeoPoint{}).lat; }
    double areaCenterLon() const { return areaCenter().value_or(GeoPoint{}).lon; }
    // The area nodes must lie in: only while enabled and a centre is set.
    std::optional<NodeArea> nodeArea() const;
    // "map.correction": on only when "true".
    bool positionCorrection() const;
    // "mirror.jammerZones": the stored zones; none stored or unreadable gives no zones.
    const JammerZones& jammerZones() const { return _zones; }
    // "nodes.layout".
    NodeLayout nodeLayout() const;

    static double parseRadiusKm(const std::optional<QString>& text);

signals:
    void areaChanged();
    void positionRulesChanged();
    void nodeLayoutChanged();

private:
    void _onChanged(const QSet<QString>& keys);

    LiveSettings& _settings;
    JammerZones _zones;
};
