// Jamming zones as a mirror reports them: an accepted document stays within the box limit, names
// only possible areas (together no more than a quarter of the globe), and comes back unchanged
// from its stored text.
//
// Input: one JSON text.
#include "fuzz_app.h"
#include "fuzz_check.h"
#include "nodes/jammer_zones.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzApplication("jammer_zones_fuzz");
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    // The stored form never fails, whatever it holds.
    (void)JammerZones::decode(QString::fromUtf8(text)).isBad(0.0, 0.0);

    const QJsonDocument document = QJsonDocument::fromJson(text);
    const QJsonValue value = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    const std::optional<JammerZones> zones = JammerZones::fromJson(value, 50);
    if (!zones) return 0;
    FUZZ_CHECK(zones->boxes().size() <= 50);
    for (const JammerZones::Box& box : zones->boxes()) {
        FUZZ_CHECK(std::isfinite(box.latMin) && std::isfinite(box.latMax));
        FUZZ_CHECK(-90.0 <= box.latMin && box.latMin <= box.latMax && box.latMax <= 90.0);
        FUZZ_CHECK(-180.0 <= box.lonMin && box.lonMin <= box.lonMax && box.lonMax <= 180.0);
    }
    for (const std::optional<double>& limit : {zones->absLatLt(), zones->absLonLt()}) {
        if (limit) FUZZ_CHECK(*limit > 0.0 && *limit <= JammerZones::maxNullIslandDegrees);
    }
    // No accepted box is the whole globe, and all of them together cover at most the largest
    // share of it, whole or in pieces.
    double share = 0.0;
    for (const JammerZones::Box& box : zones->boxes()) {
        FUZZ_CHECK(!(box.latMin <= -90.0 && box.latMax >= 90.0 && box.lonMin <= -180.0 && box.lonMax >= 180.0));
        const double radians = 3.14159265358979323846 / 180.0;
        share +=
            (std::sin(box.latMax * radians) - std::sin(box.latMin * radians)) / 2.0 * (box.lonMax - box.lonMin) / 360.0;
    }
    FUZZ_CHECK(share <= JammerZones::maxGlobeShare + 1e-9);
    // The stored text reads back to the same zones. A lone null-island limit has no effect and is
    // not written, so it is the one part that may not come back; the text itself is a fixed point.
    const JammerZones again = JammerZones::decode(zones->encode());
    FUZZ_CHECK(again.boxes() == zones->boxes() && again.excludeZero() == zones->excludeZero());
    FUZZ_CHECK(again.encode() == zones->encode());
    if (zones->absLatLt() && zones->absLonLt()) FUZZ_CHECK(again == *zones);
    return 0;
}
