#include "mesh/message_split.h"

#include "mesh/message_bytes.h"

#include <QChar>
#include <QStringView>

namespace {

// One code point of the text: where it starts, how many UTF-16 units it takes, and its size in
// UTF-8 as messageBytes counts it.
struct CodePoint {
    qsizetype at = 0;
    qsizetype units = 1;
    int bytes = 1;
    bool space = false;
};

CodePoint _codePointAt(const QString& text, qsizetype at) {
    CodePoint cp;
    cp.at = at;
    const QChar c = text.at(at);
    char32_t value = c.unicode();
    if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
        value = QChar::surrogateToUcs4(c, text.at(at + 1));
        cp.units = 2;
    }
    if (cp.units == 1 && c.isSurrogate()) {
        // A lone surrogate half: measured the way the UTF-8 encoder writes it.
        cp.bytes = messageBytes(QStringView(text).mid(at, 1));
    } else if (value < 0x80) {
        cp.bytes = 1;
    } else if (value < 0x800) {
        cp.bytes = 2;
    } else if (value < 0x10000) {
        cp.bytes = 3;
    } else {
        cp.bytes = 4;
    }
    cp.space = QChar::isSpace(value);
    return cp;
}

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
            const CodePoint cp = _codePointAt(text, at);
            if (cp.space) break;
            bareBytes += cp.bytes;
            at += cp.units;
        }
        const qsizetype bareEnd = at;
        int spaceBytes = 0;
        while (at < text.size()) {
            const CodePoint cp = _codePointAt(text, at);
            if (!cp.space) break;
            spaceBytes += cp.bytes;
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
            const CodePoint cp = _codePointAt(text, i);
            if (running.bytes + cp.bytes > budget) running.close(out);
            running.append(text, i, cp.units, cp.bytes);
            i += cp.units;
        }
        running.append(text, bareEnd, at - bareEnd, spaceBytes);
    }
    running.close(out);
    return out;
}
