/*
 * Reads UTF-16 text one code point at a time, giving its value, its length in units and its UTF-8
 * size.
 */
#include "core/proto/code_points.h"

#include <QByteArray>
#include <QChar>

CodePoint codePointAt(QStringView text, qsizetype at) {
    CodePoint cp;
    const QChar c = text.at(at);
    cp.value = c.unicode();
    if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
        cp.value = QChar::surrogateToUcs4(c, text.at(at + 1));
        cp.units = 2;
    }
    // A lone half is measured by converting it, so the size follows whatever toUtf8 writes for it.
    if (cp.units == 1 && c.isSurrogate())
        cp.utf8Bytes = int(text.mid(at, 1).toUtf8().size());
    else if (cp.value < 0x80)
        cp.utf8Bytes = 1;
    else if (cp.value < 0x800)
        cp.utf8Bytes = 2;
    else if (cp.value < 0x10000)
        cp.utf8Bytes = 3;
    else
        cp.utf8Bytes = 4;
    return cp;
}

qsizetype codePointCount(QStringView text) {
    qsizetype count = 0;
    // Stepping by units, 1 or 2, keeps the low half of a pair from being counted again.
    for (qsizetype at = 0; at < text.size(); at += codePointAt(text, at).units) ++count;
    return count;
}
