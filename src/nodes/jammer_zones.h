#pragma once

#include "store/json/ordered_json_object.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// Areas where satellite positions are unreliable because receivers there are jammed or
// spoofed. An immutable value; the empty value (no zones) is the default wherever no zones
// are known. Stored in the setting "mirror.jammerZones" as the JSON text of encode().
class JammerZones {
public:
    // A rectangle of unreliable positions, bounds included.
    struct Box {
        double latMin = 0.0;
        double latMax = 0.0;
        double lonMin = 0.0;
        double lonMax = 0.0;

        bool operator==(const Box&) const = default;
    };

    JammerZones() = default;
    JammerZones(QList<Box> boxes, std::optional<double> absLatLt, std::optional<double> absLonLt, bool excludeZero);

    const QList<Box>& boxes() const { return _boxes; }
    // Limits around (0, 0): |lat| below absLatLt and |lon| below absLonLt is unreliable;
    // in force only when both are set.
    std::optional<double> absLatLt() const { return _absLatLt; }
    std::optional<double> absLonLt() const { return _absLonLt; }
    // The exact position (0, 0) is unreliable.
    bool excludeZero() const { return _excludeZero; }

    // Whether a position lies in one of the zones. A coordinate that is not a number
    // matches neither the limits nor any box.
    bool isBad(double lat, double lon) const;
    bool isEmpty() const;

    // The most boxes a document may hold.
    static constexpr int maxBoxes = 1000;
    // The largest null-island limit, in degrees: the zone is a small square around (0, 0).
    static constexpr double maxNullIslandDegrees = 10.0;
    // The largest part of the globe's surface that all boxes together may cover (overlaps
    // counted twice). Jamming reaches a few hundred kilometres around a jammer; even all the
    // areas known together are a few per cent of the globe, and a quarter of it would already
    // be most of the land where people live.
    static constexpr double maxGlobeShare = 0.25;

    // The zones of a decoded JSON document, or none when its shape is not accepted (not an
    // object, no "zones" array, one zone without all four numeric bounds, more than `boxLimit`
    // zones) or it names an impossible area: a bound outside ±90° latitude or ±180° longitude, a
    // minimum above its maximum, boxes that together cover more than maxGlobeShare of the globe
    // (a box over the whole globe, or the globe in pieces), or a null-island limit that is not
    // above 0 and at most maxNullIslandDegrees.
    static std::optional<JammerZones> fromJson(const QJsonValue& value, int boxLimit = maxBoxes);
    // Keys in the order "zones", "null_island" (only with both limits), "exclude_zero".
    OrderedJsonObject toJson() const;
    QString encode() const;
    // Never fails: no text, empty text, malformed JSON or an unaccepted shape give the
    // empty value. The text decoded last is remembered with its value, so the same text is
    // decoded once however often it is asked for (from any thread).
    static JammerZones decode(const std::optional<QString>& text);

    bool operator==(const JammerZones&) const = default;

private:
    bool _hasLimits() const { return _absLatLt.has_value() && _absLonLt.has_value(); }

    QList<Box> _boxes;
    std::optional<double> _absLatLt;
    std::optional<double> _absLonLt;
    bool _excludeZero = false;
};
