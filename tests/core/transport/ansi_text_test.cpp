#include "core/transport/ansi_text.h"

#include <gtest/gtest.h>

TEST(AnsiTextTest, RepairsWindows1251ReadAsLatin1) {
    const QString word = QStringLiteral("Устройство");
    // The Windows-1251 bytes of the word, each taken as one Latin-1 character.
    const QByteArray cp1251 = QByteArray::fromHex("d3f1f2f0eee9f1f2e2ee");
    EXPECT_EQ(fixAnsiText(QString::fromLatin1(cp1251)), word);
}

TEST(AnsiTextTest, MapsTheUpperHalfOfTheCodePage) {
    // Ё, №, «, » and the undefined byte 0x98.
    EXPECT_EQ(fixAnsiText(QString::fromLatin1(QByteArray::fromHex("a8b9abbb98"))), QStringLiteral("Ё№«»\uFFFD"));
    EXPECT_EQ(fixAnsiText(QString::fromLatin1(QByteArray::fromHex("434f4d33203f80ff"))), QStringLiteral("COM3 ?Ђя"));
}

TEST(AnsiTextTest, LeavesAsciiAndRealUnicodeAlone) {
    EXPECT_EQ(fixAnsiText(QStringLiteral("USB Serial (COM3)")), QStringLiteral("USB Serial (COM3)"));
    EXPECT_EQ(fixAnsiText(QStringLiteral("Порт é")), QStringLiteral("Порт é"));
    EXPECT_EQ(fixAnsiText(QString()), QString());
}
