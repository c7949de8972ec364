/*
 * Buffers incoming text and cleans only what it releases, so a colour sequence split between
 * chunks can be rejoined first.
 */
#include "core/radio/node_log_lines.h"

#include <QRegularExpression>

namespace {

// A terminal colour or cursor sequence: escape, "[", digits and semicolons, one letter.
const QRegularExpression& _ansi() {
    static const QRegularExpression pattern(QStringLiteral("\\x1B\\[[0-9;]*[A-Za-z]"));
    return pattern;
}

}  // namespace

QStringList NodeLogLines::add(const QString& text) {
    _partial += text;
    const QString all = _partial;
    const qsizetype lastBreak = all.lastIndexOf(QLatin1Char('\n'));

    QString material;
    if (lastBreak < 0) {
        if (all.size() <= maxPartial) {
            return {};
        }
        _partial.clear();
        material = all;
    } else {
        // For "ab\ncd" the break is at 2: "ab" is released and "cd" waits.
        material = all.left(lastBreak);
        _partial = all.mid(lastBreak + 1);
    }

    QStringList lines;
    for (QString piece : material.split(QLatin1Char('\n'))) {
        piece.remove(_ansi());
        // Trimmed after the colours go, since they can hide outer blanks; this also drops the "\r"
        // of a CRLF ending.
        piece = piece.trimmed();
        if (!piece.isEmpty()) {
            lines.append(piece);
        }
    }
    return lines;
}
