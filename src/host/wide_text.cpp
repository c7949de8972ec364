/*
 * Converts zero-terminated UTF-16 to UTF-8 without system calls. utf8FromUtf16 bounds the text
 * first, then joins surrogate pairs into code points and encodes them one by one; a single
 * unpaired surrogate discards the whole result. entryArgumentsFrom walks a parsed argument array
 * and leaves the conversion to the function it is given.
 */
#include "host/wide_text.h"

#include <cstdint>

namespace {

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void appendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        // U+20AC takes this branch and becomes E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

}  // namespace

std::size_t boundedUtf16Length(const char16_t* text) {
    if (!text) return 0;
    // The bound is tested before the read, so a text without a zero is read no further than index
    // 32766.
    std::size_t length = 0;
    while (length < kMaxConvertedUnits && text[length] != 0) ++length;
    return length;
}

std::string utf8FromUtf16(const char16_t* text) {
    const std::size_t length = boundedUtf16Length(text);
    std::string out;
    // Three bytes per unit is the worst case: a single unit takes at most three, and a surrogate
    // pair takes four for its two units.
    out.reserve(length * 3);
    for (std::size_t i = 0; i < length; ++i) {
        const char32_t unit = text[i];
        if (isHighSurrogate(unit)) {
            if (i + 1 >= length || !isLowSurrogate(text[i + 1])) return {};
            // The increment consumes the low surrogate, which the loop would otherwise meet again
            // and reject as unpaired.
            const char32_t low = text[++i];
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else if (isLowSurrogate(unit)) {
            return {};
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::vector<std::string> entryArgumentsFrom(const char16_t* const* argv, int argc, Utf16Converter convert) {
    std::vector<std::string> arguments;
    if (!argv) return arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(convert(argv[i]));
    return arguments;
}
