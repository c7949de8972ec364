#include "config/trim_to_bytes.h"

#include <QStringView>

namespace {

int _utf8Length(char32_t codePoint) {
    if (codePoint < 0x80) return 1;
    if (codePoint < 0x800) return 2;
    if (codePoint < 0x10000) return 3;
    return 4;
}

}  // namespace

QString trimToBytes(const QString& text, int limit) {
    if (text.toUtf8().size() <= limit) return text;
    qsizetype sum = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype next = i + 1;
        char32_t codePoint = text.at(i).unicode();
        if (QChar::isHighSurrogate(codePoint) && next < text.size() && text.at(next).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text.at(i), text.at(next));
            ++next;
        }
        // A lone surrogate is written as the replacement character (3 bytes).
        const int length = QChar::isSurrogate(codePoint) ? 3 : _utf8Length(codePoint);
        if (sum + length > limit) break;
        sum += length;
        i = next;
    }
    return text.left(i);
}
