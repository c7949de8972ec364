#include "core/radio/ansi_text.h"

#include <array>

namespace {

// Windows-1251 bytes 0x80 to 0xBF; 0xC0 to 0xFF are the letters А to я in order.
constexpr std::array<char16_t, 64> _cp1251High = {
    u'\u0402', u'\u0403', u'\u201A', u'\u0453', u'\u201E', u'\u2026', u'\u2020', u'\u2021',  // 80
    u'\u20AC', u'\u2030', u'\u0409', u'\u2039', u'\u040A', u'\u040C', u'\u040B', u'\u040F',  // 88
    u'\u0452', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',  // 90
    u'\uFFFD', u'\u2122', u'\u0459', u'\u203A', u'\u045A', u'\u045C', u'\u045B', u'\u045F',  // 98
    u'\u00A0', u'\u040E', u'\u045E', u'\u0408', u'\u00A4', u'\u0490', u'\u00A6', u'\u00A7',  // A0
    u'\u0401', u'\u00A9', u'\u0404', u'\u00AB', u'\u00AC', u'\u00AD', u'\u00AE', u'\u0407',  // A8
    u'\u00B0', u'\u00B1', u'\u0406', u'\u0456', u'\u0491', u'\u00B5', u'\u00B6', u'\u00B7',  // B0
    u'\u0451', u'\u2116', u'\u0454', u'\u00BB', u'\u0458', u'\u0405', u'\u0455', u'\u0457',  // B8
};

}  // namespace

QString fixAnsiText(const QString& text) {
    bool aboveAscii = false;
    for (const QChar c : text) {
        if (c.unicode() > 0xFF) {
            return text;
        }
        aboveAscii = aboveAscii || c.unicode() > 0x7F;
    }
    if (!aboveAscii) {
        return text;
    }
    QString fixed;
    fixed.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code < 0x80) {
            fixed.append(c);
        } else if (code >= 0xC0) {
            fixed.append(QChar(static_cast<char16_t>(code + 848)));
        } else {
            fixed.append(QChar(_cp1251High[code - 0x80]));
        }
    }
    return fixed;
}
