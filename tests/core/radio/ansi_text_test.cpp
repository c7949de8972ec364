/*
 * Runs fixAnsiText over a table of strings: Windows-1251 text misread as Latin-1 must come back
 * repaired, and text that already reads correctly must come back unchanged.
 */
#include "core/radio/ansi_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The Latin-1 reading of Windows-1251 bytes: each byte becomes the character of the same code.
QString _misread(const QByteArray& cp1251) {
    return QString::fromLatin1(cp1251);
}

struct AnsiCase {
    QString in;
    QString out;
};

// Byte 0x98 has no character in Windows-1251, so U+FFFD is expected. The "caf" row contains
// U+2013, which no Latin-1 reading can produce, and must stay as it is.
TEST(FixAnsiText, RepairsWindows1251ReadAsLatin1) {
    const std::vector<AnsiCase> cases = {
        // "Устройство" in Windows-1251.
        {_misread("\xD3\xF1\xF2\xF0\xEE\xE9\xF1\xF2\xE2\xEE"), "Устройство"},
        {_misread("COM3 \xC0\xFF"), "COM3 Ая"},
        {_misread("\xA8\xB8\xB9\x80\x88\xAA\xAF\xB2\xBA\xBF"), "Ёё№Ђ€ЄЇІєї"},
        {_misread("\x98"), QString(QChar(0xFFFD))},
        {_misread("\xA0\xAB\xBB\x96\x97"), QString::fromUtf8("\u00A0\u00AB\u00BB\u2013\u2014")},
        {"USB Serial", "USB Serial"},
        {"Устройство", "Устройство"},
        {QString("caf") + QChar(0xE9) + QChar(0x2013), QString("caf") + QChar(0xE9) + QChar(0x2013)},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fixAnsiText(c.in), c.out) << c.in.toStdString();
    }
}

}  // namespace
