// Version texts of releases: three numbers, major.minor.patch. A leading "v" is allowed, the
// patch may be missing (it is then 0) and anything after the numbers is ignored, so "v1.4",
// "1.4.2-beta" and "1.4.2+17" all read.
#pragma once

#include <QString>

#include <compare>
#include <optional>

struct ReleaseVersion {
    qint64 major = 0;
    qint64 minor = 0;
    qint64 patch = 0;

    auto operator<=>(const ReleaseVersion& other) const = default;
};

// The version a text starts with (after trimming white space); none when it starts with no
// "major.minor" (or a number does not fit).
std::optional<ReleaseVersion> parseVersion(const QString& text);

// Whether `candidate` is a later version than `installed`, numbers compared as numbers. False
// when either does not read.
bool isNewerVersion(const QString& candidate, const QString& installed);
