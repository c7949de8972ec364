/*
 * Cuts a text to a UTF-8 byte limit, walking it by whole code points.
 */
#include "config/trim_to_bytes.h"

#include "core/proto/code_points.h"

QString trimToBytes(const QString& text, int limit) {
    if (text.toUtf8().size() <= limit) return text;
    qsizetype sum = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const CodePoint cp = codePointAt(text, i);
        // With limit 5, "ЖЖЖ" (2 bytes each) stops at sum 4.
        if (sum + cp.utf8Bytes > limit) break;
        sum += cp.utf8Bytes;
        i += cp.units;
    }
    return text.left(i);
}
