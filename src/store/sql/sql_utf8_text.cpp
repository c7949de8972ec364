/*
 * Decodes the bytes one sequence at a time and takes them as text only if every code point passes;
 * the first bad one ends the check with nullopt. Empty input gives an empty text.
 */
#include "store/sql/sql_utf8_text.h"

std::optional<SqlUtf8Text> SqlUtf8Text::of(const std::string& bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    // The bound check refuses a sequence cut off by the end of the bytes.
    const auto continuation = [s, n](size_t i) { return i < n && (s[i] & 0xC0) == 0x80; };
    for (size_t i = 0; i < n;) {
        const unsigned char lead = s[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        char32_t code = 0;
        size_t length = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            code = lead & 0x1F;
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            code = lead & 0x0F;
            length = 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            code = lead & 0x07;
            length = 4;
        } else {
            return std::nullopt;
        }
        for (size_t k = 1; k < length; ++k) {
            if (!continuation(i + k)) return std::nullopt;
            // E2 82 AC goes from 0x02 through 0x82 to 0x20AC.
            code = (code << 6) | (s[i + k] & 0x3F);
        }
        // The least value a length may carry refuses overlong forms: E0 80 80 decodes to 0, below
        // 0x800.
        const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFEFF ||
            (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE)
            return std::nullopt;
        i += length;
    }
    return SqlUtf8Text(QByteArray::fromStdString(bytes));
}
