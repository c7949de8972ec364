/*
 * Reads single members of a mirror JSON object under one policy for each kind of value. Numbers
 * and flags of the wrong kind quietly become none or false, whereas text() throws, and date() with
 * it because it reads through text(). looseText() gives none where text() would throw.
 */
#include "mirror/mirror_reading.h"

#include "mirror/mirror_date.h"
#include "mirror/mirror_format_error.h"

#include <cmath>
#include <limits>

namespace mirrorreading {

std::optional<qint64> integer(const MirrorJson& object, const QString& name) {
    const MirrorJson value = object.member(name);
    if (value.isInteger()) return value.toInteger();
    if (value.kind() != MirrorJson::Kind::real) return std::nullopt;
    // 12.9 gives 12 and -3.7 gives -3. The bounds below lie just inside the 64-bit range, which
    // ends near 9.22e18, because converting a double beyond that range is undefined.
    const double truncated = std::trunc(value.toReal());
    // Not a number, or out of the 64-bit range: nothing sensible to keep.
    if (!std::isfinite(truncated) || truncated < -9.2e18 || truncated > 9.2e18) return std::nullopt;
    return qint64(truncated);
}

std::optional<double> real(const MirrorJson& object, const QString& name) {
    const MirrorJson value = object.member(name);
    if (!value.isNumber()) return std::nullopt;
    return value.toReal();
}

std::optional<QString> text(const MirrorJson& object, const QString& name) {
    const MirrorJson value = object.member(name);
    if (value.isNull()) return std::nullopt;
    if (!value.isText())
        throw MirrorFormatError(
            QStringLiteral("«%1»: ожидался текст, получено: %2").arg(name, MirrorJson::kindName(value.kind())));
    return value.toText();
}

std::optional<QString> looseText(const MirrorJson& object, const QString& name) {
    const MirrorJson value = object.member(name);
    if (!value.isText()) return std::nullopt;
    return value.toText();
}

bool flag(const MirrorJson& object, const QString& name) { return object.member(name).toBool(); }

std::optional<QDateTime> date(const MirrorJson& object, const QString& name) {
    return parseMirrorDate(text(object, name));
}

}  // namespace mirrorreading
