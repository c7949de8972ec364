#include "core/geo/geo.h"

#include <QRegularExpression>

#include <cmath>

namespace {

constexpr double _pi = 3.141592653589793;
// Twice the mean earth radius of 6371.0088 km.
constexpr double _earthDiameterKm = 12742.0176;

double _radians(double degrees) { return degrees * _pi / 180.0; }

// Whole number nearest to x, halves away from zero, written without a fraction.
QString _wholeText(double x) {
    // Adding 0.0 turns a negative zero into zero so that no "-0" appears.
    return QString::number(std::round(x) + 0.0, 'f', 0);
}

}  // namespace

std::optional<double> readDecimal(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString trimmed = text.trimmed();
    if (!number.match(trimmed).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    // A number too large for a double cannot be read either.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

double distanceKm(const GeoPoint& a, const GeoPoint& b) {
    const double phi1 = _radians(a.lat);
    const double phi2 = _radians(b.lat);
    const double dPhi = _radians(b.lat - a.lat);
    const double dLambda = _radians(b.lon - a.lon);
    const double sinHalfPhi = std::sin(dPhi / 2.0);
    const double sinHalfLambda = std::sin(dLambda / 2.0);
    const double h = sinHalfPhi * sinHalfPhi + std::cos(phi1) * std::cos(phi2) * sinHalfLambda * sinHalfLambda;
    const double root = std::sqrt(h);
    // Rounding can push the root a hair above 1 for antipodal points; the arcsine needs <= 1.
    // A root that is not a number stays so (the comparison is false).
    const double clamped = root > 1.0 ? 1.0 : root;
    return _earthDiameterKm * std::asin(clamped);
}

double bearingDeg(const GeoPoint& from, const GeoPoint& to) {
    const double phi1 = _radians(from.lat);
    const double phi2 = _radians(to.lat);
    const double dLambda = _radians(to.lon - from.lon);
    const double y = std::sin(dLambda) * std::cos(phi2);
    const double x = std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLambda);
    const double theta = std::atan2(y, x);
    double bearing = std::fmod(theta * 180.0 / _pi + 360.0, 360.0);
    if (bearing < 0.0) bearing += 360.0;
    if (bearing >= 360.0) bearing -= 360.0;
    return bearing;
}

QString formatLatLon(const GeoPoint& p) {
    return QString::number(p.lat, 'f', 5) + QStringLiteral(", ") + QString::number(p.lon, 'f', 5);
}

std::optional<GeoPoint> parseLatLon(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const QStringList halves = text->split(QLatin1Char(','));
    if (halves.size() != 2) return std::nullopt;
    const std::optional<double> lat = readDecimal(halves.at(0));
    const std::optional<double> lon = readDecimal(halves.at(1));
    if (!lat || !lon) return std::nullopt;
    if (std::fabs(*lat) > 90.0 || std::fabs(*lon) > 180.0) return std::nullopt;
    return GeoPoint{*lat, *lon};
}

QString distanceText(double km) {
    if (km < 1.0) return _wholeText(km * 1000.0) + QStringLiteral(" м");
    if (km >= 100.0) return _wholeText(km) + QStringLiteral(" км");
    return QString::number(km, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" км");
}
