/*
 * Decides whether a coordinate is unreliable, and turns the areas behind that decision into JSON
 * text and back. Decoding runs from text to JSON object to fromJson, which checks the whole
 * document and returns either a complete value or none; decode turns none into the empty value.
 * isBad then tests a position against the exact zero point, the limits around it and each box. The
 * only shared state is the one-entry memory inside decode, guarded by its mutex.
 */
#include "nodes/jammer_zones.h"

#include "store/json/stored_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMutex>

#include <cmath>

JammerZones::JammerZones(QList<Box> boxes, std::optional<double> absLatLt, std::optional<double> absLonLt,
                         bool excludeZero)
    : _boxes(std::move(boxes)), _absLatLt(absLatLt), _absLonLt(absLonLt), _excludeZero(excludeZero) {}

// The three rules are independent and one match is enough. With limits of 1 and 1, (0.5, -0.9) is
// bad, while (1.0, 0.0) is not bad by that rule because the limits are strict; box bounds are
// inclusive.
bool JammerZones::isBad(double lat, double lon) const {
    if (_excludeZero && lat == 0.0 && lon == 0.0) return true;
    // Comparisons with a coordinate that is not a number are false, so it never matches.
    if (_hasLimits() && std::fabs(lat) < *_absLatLt && std::fabs(lon) < *_absLonLt) return true;
    for (const Box& box : _boxes) {
        if (box.latMin <= lat && lat <= box.latMax && box.lonMin <= lon && lon <= box.lonMax) return true;
    }
    return false;
}

// A single limit without its partner still counts as empty, because isBad would never use it.
bool JammerZones::isEmpty() const { return _boxes.isEmpty() && !_hasLimits() && !_excludeZero; }

namespace {

// The finite test and the closed range together refuse NaN and infinities, so later arithmetic
// works on ordinary numbers.
bool within(double value, double limit) { return std::isfinite(value) && -limit <= value && value <= limit; }

// A box that names a place on the globe, and not all of it.
bool possible(const JammerZones::Box& box) {
    if (!within(box.latMin, 90.0) || !within(box.latMax, 90.0) || !within(box.lonMin, 180.0) ||
        !within(box.lonMax, 180.0))
        return false;
    // A box cannot cross the 180° meridian: 170 to -170 has its minimum above its maximum and is
    // refused. Such an area has to come as two boxes, 170 to 180 and -180 to -170. Equal bounds
    // are allowed and give a line or a point.
    if (box.latMin > box.latMax || box.lonMin > box.lonMax) return false;
    return !(box.latMin <= -90.0 && box.latMax >= 90.0 && box.lonMin <= -180.0 && box.lonMax >= 180.0);
}

// The part of the globe's surface a box covers: the band between its latitudes times the share
// of the longitudes it spans.
double globeShare(const JammerZones::Box& box) {
    constexpr double degree = 3.14159265358979323846 / 180.0;
    // On a sphere the area between two latitudes grows with the difference of their sines. For
    // latitudes 0 to 30 and longitudes 0 to 180 the band is (0.5 - 0) / 2 = 0.25, and half the
    // longitudes make the share 0.125.
    const double band = (std::sin(box.latMax * degree) - std::sin(box.latMin * degree)) / 2.0;
    return band * (box.lonMax - box.lonMin) / 360.0;
}

bool possibleLimit(double degrees) {
    return std::isfinite(degrees) && degrees > 0.0 && degrees <= JammerZones::maxNullIslandDegrees;
}

}  // namespace

std::optional<JammerZones> JammerZones::fromJson(const QJsonValue& value, int boxLimit) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue zones = object.value(QLatin1String("zones"));
    if (!zones.isArray()) return std::nullopt;
    const QJsonArray list = zones.toArray();
    // The count is checked before anything is reserved or parsed, so an oversized list costs no
    // further work here.
    if (list.size() > boxLimit) return std::nullopt;

    QList<Box> boxes;
    boxes.reserve(list.size());
    double share = 0.0;
    for (const QJsonValue& element : list) {
        if (!element.isObject()) return std::nullopt;
        const QJsonObject zone = element.toObject();
        const QJsonValue latMin = zone.value(QLatin1String("lat_min"));
        const QJsonValue latMax = zone.value(QLatin1String("lat_max"));
        const QJsonValue lonMin = zone.value(QLatin1String("lon_min"));
        const QJsonValue lonMax = zone.value(QLatin1String("lon_max"));
        if (!latMin.isDouble() || !latMax.isDouble() || !lonMin.isDouble() || !lonMax.isDouble()) return std::nullopt;
        const Box box{latMin.toDouble(), latMax.toDouble(), lonMin.toDouble(), lonMax.toDouble()};
        // This must come before globeShare: reversed bounds would give a negative share and lower
        // the running total.
        if (!possible(box)) return std::nullopt;
        // Whether whole or in pieces, zones over more than the limit are no jamming anyone has
        // seen, and they would discard the positions of most of the world.
        share += globeShare(box);
        // Checked after each box, so parsing stops at the first one that passes the limit. A total
        // of exactly 0.25 is still accepted.
        if (share > maxGlobeShare) return std::nullopt;
        boxes.append(box);
    }

    std::optional<double> absLatLt;
    std::optional<double> absLonLt;
    const QJsonValue nullIsland = object.value(QLatin1String("null_island"));
    if (nullIsland.isObject()) {
        const QJsonObject limits = nullIsland.toObject();
        const QJsonValue lat = limits.value(QLatin1String("abs_lat_lt"));
        const QJsonValue lon = limits.value(QLatin1String("abs_lon_lt"));
        // A limit that is missing or not a number stays unset without refusing the document,
        // whereas a numeric one out of range refuses it below.
        if (lat.isDouble()) absLatLt = lat.toDouble();
        if (lon.isDouble()) absLonLt = lon.toDouble();
        if ((absLatLt && !possibleLimit(*absLatLt)) || (absLonLt && !possibleLimit(*absLonLt))) return std::nullopt;
    }

    const QJsonValue excludeZero = object.value(QLatin1String("exclude_zero"));
    return JammerZones(std::move(boxes), absLatLt, absLonLt, excludeZero.isBool() && excludeZero.toBool());
}

OrderedJsonObject JammerZones::toJson() const {
    QList<OrderedJsonObject> zones;
    zones.reserve(_boxes.size());
    for (const Box& box : _boxes) {
        OrderedJsonObject zone;
        zone.insert(QStringLiteral("lat_min"), box.latMin)
            .insert(QStringLiteral("lat_max"), box.latMax)
            .insert(QStringLiteral("lon_min"), box.lonMin)
            .insert(QStringLiteral("lon_max"), box.lonMax);
        zones.append(zone);
    }
    OrderedJsonObject object;
    object.insert(QStringLiteral("zones"), zones);
    // This test also guards the two dereferences; a lone limit is therefore not written.
    if (_hasLimits()) {
        OrderedJsonObject limits;
        limits.insert(QStringLiteral("abs_lat_lt"), *_absLatLt).insert(QStringLiteral("abs_lon_lt"), *_absLonLt);
        object.insert(QStringLiteral("null_island"), limits);
    }
    object.insert(QStringLiteral("exclude_zero"), _excludeZero);
    return object;
}

QString JammerZones::encode() const { return QString::fromUtf8(toJson().toJson()); }

JammerZones JammerZones::decode(const std::optional<QString>& text) {
    static QMutex lock;
    static std::optional<QString> lastText;
    static JammerZones lastValue;
    {
        // The value is copied out while the mutex is held, so another thread cannot replace it
        // midway. Before the first decode both statics are empty, which is already the right
        // answer for no text.
        QMutexLocker hold(&lock);
        if (lastText == text) return lastValue;
    }
    // Parsing runs without the mutex, so two threads may decode the same new text at once; both
    // get equal results.
    const std::optional<QJsonObject> object = storedJsonObject(text);
    const JammerZones value = object ? fromJson(*object).value_or(JammerZones()) : JammerZones();
    // Text and value are replaced under one lock, so a reader never sees the text of one document
    // with the zones of another.
    QMutexLocker hold(&lock);
    lastText = text;
    lastValue = value;
    return value;
}
