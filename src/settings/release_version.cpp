/*
 * Reads versions with a pattern anchored at the start and compares major, then minor, then patch,
 * so "1.10" is later than "1.9.3".
 */
#include "settings/release_version.h"

#include <QRegularExpression>

std::optional<ReleaseVersion> parseVersion(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(R"(^v?(\d+)\.(\d+)(?:\.(\d+))?)"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    bool ok[3] = {true, true, true};
    ReleaseVersion version;
    version.major = match.captured(1).toLongLong(&ok[0]);
    version.minor = match.captured(2).toLongLong(&ok[1]);
    // Without a third number patch keeps 0 and its flag stays true, so "v1.4" gives 1.4.0; a
    // number beyond 64 bits clears its flag.
    if (match.hasCaptured(3)) version.patch = match.captured(3).toLongLong(&ok[2]);
    if (!ok[0] || !ok[1] || !ok[2]) return std::nullopt;
    return version;
}

bool isNewerVersion(const QString& candidate, const QString& installed) {
    const std::optional<ReleaseVersion> a = parseVersion(candidate);
    const std::optional<ReleaseVersion> b = parseVersion(installed);
    return a && b && *a > *b;
}
