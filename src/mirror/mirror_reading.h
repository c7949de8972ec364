#pragma once

#include "mirror/mirror_json.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The loose reading rules shared by every record of the mirror service.
namespace mirrorreading {

// A JSON integer as it is; any other number truncated toward zero; anything else none.
std::optional<qint64> integer(const MirrorJson& object, const QString& name);
// Any JSON number as a real number; anything else none.
std::optional<double> real(const MirrorJson& object, const QString& name);
// A JSON text; none when the member is missing or null. Any other kind of value throws
// MirrorFormatError naming the member.
std::optional<QString> text(const MirrorJson& object, const QString& name);
// A JSON text; none for any other kind of value, without an error.
std::optional<QString> looseText(const MirrorJson& object, const QString& name);
// True only for the JSON value true.
bool flag(const MirrorJson& object, const QString& name);
// A text member read by parseMirrorDate.
std::optional<QDateTime> date(const MirrorJson& object, const QString& name);

}  // namespace mirrorreading
