#include "mesh/message_split.h"

#include "core/proto/code_points.h"
#include "mesh/message_bytes.h"

#include <QChar>
#include <QStringView>

namespace {

// The running chunk of the wrap, with its size kept as it grows.
struct Chunk {
    QString text;
    int bytes = 0;

    void append(const QString& source, qsizetype from, qsizetype units, int size) {
        text.append(QStringView(source).mid(from, units));
        bytes += size;
    }
    // Ends the chunk: trimmed, it joins the result when anything is left.
    void close(QStringList& out) {
        const QString trimmed = text.trimmed();
        if (!trimmed.isEmpty()) out.append(trimmed);
        text.clear();
        bytes = 0;
    }
};

}  // namespace

QStringList MessageSplit::split(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return {};
    if (messageBytes(trimmed) <= maxMessageBytes) return {trimmed};

    // Widen the numbers one digit at a time until the chunks fit in the count they allow. No
    // text has anywhere near 10^18 chunks, so this ends long before `most` could overflow.
    qint64 most = 9;
    for (int digits = 1;; ++digits, most = most * 10 + 9) {
        const QString widest = QStringLiteral("[%1/%1] ").arg(most);
        const QStringList chunks = _wrap(trimmed, maxMessageBytes - messageBytes(widest));
        if (chunks.size() > most) continue;
        QStringList parts;
        parts.reserve(chunks.size());
        for (qsizetype k = 0; k < chunks.size(); ++k)
            parts.append(QStringLiteral("[%1/%2] ").arg(k + 1).arg(chunks.size()) + chunks.at(k));
        return parts;
    }
}

QStringList MessageSplit::_wrap(const QString& text, int budget) {
    QStringList out;
    Chunk running;
    qsizetype at = 0;
    while (at < text.size()) {
        // One word: a run of non-whitespace (its bare part) and the whitespace after it.
        const qsizetype start = at;
        int bareBytes = 0;
        while (at < text.size()) {
            const CodePoint cp = codePointAt(text, at);
            if (QChar::isSpace(cp.value)) break;
            bareBytes += cp.utf8Bytes;
            at += cp.units;
        }
        const qsizetype bareEnd = at;
        int spaceBytes = 0;
        while (at < text.size()) {
            const CodePoint cp = codePointAt(text, at);
            if (!QChar::isSpace(cp.value)) break;
            spaceBytes += cp.utf8Bytes;
            at += cp.units;
        }

        if (running.bytes + bareBytes <= budget) {
            running.append(text, start, at - start, bareBytes + spaceBytes);
            continue;
        }
        running.close(out);
        if (bareBytes <= budget) {
            running.append(text, start, at - start, bareBytes + spaceBytes);
            continue;
        }
        // A word longer than the budget is cut between code points.
        for (qsizetype i = start; i < bareEnd;) {
            const CodePoint cp = codePointAt(text, i);
            if (running.bytes + cp.utf8Bytes > budget) running.close(out);
            running.append(text, i, cp.units, cp.utf8Bytes);
            i += cp.units;
        }
        running.append(text, bareEnd, at - bareEnd, spaceBytes);
    }
    running.close(out);
    return out;
}
