#pragma once

#include <QtGlobal>

#include <optional>

// Conversions of coordinates and altitudes into the integer units of position packets. Every
// rounding takes a value to the nearest integer with halves away from zero.

// Whether a latitude and longitude in degrees are finite and within ±90 and ±180 (bounds
// included).
bool isValidCoordinate(double lat, double lon);

// Degrees in units of 1e-7 degree. Values beyond the range of the packet field (never reached
// by a valid coordinate) are held at its ends; not a number gives 0.
qint32 degreesE7(double degrees);

// Whole metres; none for a missing or non-finite altitude. Values beyond the range of the
// packet field are held at its ends.
std::optional<qint32> wholeMetres(const std::optional<double>& metres);
