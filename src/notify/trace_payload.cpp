/*
 * Writes and reads a notification's click payload with one shared prefix, so that both directions
 * agree.
 */
#include "notify/trace_payload.h"

#include <QRegularExpression>

namespace {

const QString _prefix = QStringLiteral("trace:");

}  // namespace

QString tracePayload(qint64 id) { return _prefix + QString::number(id); }

std::optional<qint64> traceIdFromPayload(const QString& payload) {
    if (!payload.startsWith(_prefix)) return std::nullopt;
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    const QString rest = payload.mid(_prefix.size());
    if (!integer.match(rest).hasMatch()) return std::nullopt;
    // The pattern admits digits of any length, so ok catches overflow: "trace:9223372036854775808"
    // gives none.
    bool ok = false;
    const qint64 id = rest.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return id;
}
