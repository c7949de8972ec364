#pragma once

#include "core/geo/geo.h"
#include "nodes/jammer_zones.h"
#include "nodes/node_area.h"
#include "nodes/node_layout.h"

#include <QObject>

#include <optional>

class AppSettings;

// The settings the node list, the map and the node pages follow, read from the typed settings
// with their defaults: the node area (nodesAreaEnabled, nodesAreaRadiusKm, nodesAreaCenter), the
// position correction (mapCorrection), the jamming zones (mirrorJammerZones) and the row layout
// (nodesLayout).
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

    explicit NodeSettings(AppSettings& settings, QObject* parent = nullptr);

    // Off by default.
    bool areaEnabled() const;
    // A finite decimal number above 0; 100 for anything else.
    double areaRadiusKm() const;
    // "lat, lon" within ±90 and ±180; none otherwise.
    std::optional<GeoPoint> areaCenter() const;
    bool hasAreaCenter() const { return areaCenter().has_value(); }
    double areaCenterLat() const { return areaCenter().value_or(GeoPoint{}).lat; }
    double areaCenterLon() const { return areaCenter().value_or(GeoPoint{}).lon; }
    // The area nodes must lie in: only while enabled and a centre is set.
    std::optional<NodeArea> nodeArea() const;
    // Off by default.
    bool positionCorrection() const;
    // The stored zones; none stored or unreadable gives no zones.
    const JammerZones& jammerZones() const { return _zones; }
    // The node rows' fields.
    NodeLayout nodeLayout() const;

    static double parseRadiusKm(const std::optional<QString>& text);

signals:
    void areaChanged();
    void positionRulesChanged();
    void nodeLayoutChanged();

private:
    void _onZonesChanged();

    AppSettings& _settings;
    JammerZones _zones;
};
