#pragma once

#include <QString>

#include <optional>

// A point on the earth: latitude (north positive) and longitude (east positive), in degrees.
struct GeoPoint {
    double lat = 0.0;
    double lon = 0.0;

    bool operator==(const GeoPoint&) const = default;
};

// A plain decimal number as people type it, blanks around it allowed: an optional sign, digits
// with an optional decimal point, an optional exponent; finite. Anything else gives none.
std::optional<double> readDecimal(const QString& text);

// Great-circle distance in kilometres (haversine on the mean earth sphere). Not a number
// when either point has a coordinate that is not a number.
double distanceKm(const GeoPoint& a, const GeoPoint& b);

// Initial bearing from one point towards another, in degrees: 0 <= bearing < 360,
// 0 = north, 90 = east.
double bearingDeg(const GeoPoint& from, const GeoPoint& to);

// The stored text form of a point: both coordinates with five decimals, joined by ", "
// (for example "55.75000, -37.60000").
QString formatLatLon(const GeoPoint& p);

// Reads the text form back: exactly two comma-separated decimal numbers (blanks around
// them allowed), latitude within ±90 and longitude within ±180. Anything else gives none.
std::optional<GeoPoint> parseLatLon(const std::optional<QString>& text);

// A distance as the screens show it: whole metres below 1 km ("457 м"), one decimal with
// a comma below 100 km ("12,3 км"), whole kilometres from 100 km ("251 км").
QString distanceText(double km);
