/*
 * Splits a version text at its dots and compares the numeric parts, major first.
 */
#include "config/firmware_version.h"

#include <QStringList>

namespace {

int _part(const QStringList& parts, int index) {
    if (index >= parts.size()) return 0;
    const QString& text = parts.at(index);
    if (text.isEmpty()) return 0;
    for (const QChar c : text) {
        // Only ASCII digits pass, so "+5", which toInt would accept, counts as 0.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
    }
    bool ok = false;
    const int value = text.toInt(&ok);
    // A number too large for int also counts as 0.
    return ok ? value : 0;
}

}  // namespace

bool firmwareAtLeast(const QString& firmware, int minor, int patch) {
    const QStringList parts = firmware.split(QLatin1Char('.'));
    const int major = _part(parts, 0);
    if (major > 2) return true;
    if (major < 2) return false;
    const int minorPart = _part(parts, 1);
    // "2.7.18" against 7 and 10: the minors are equal and 18 >= 10, so true.
    return minorPart > minor || (minorPart == minor && _part(parts, 2) >= patch);
}

int firmwarePatch(const QString& firmware) { return _part(firmware.split(QLatin1Char('.')), 2); }
