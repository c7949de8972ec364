#pragma once

#include <QString>

// Repairs text whose Windows-1251 bytes were read as Latin-1 characters (as some serial port
// drivers report their names): every character is taken as a Windows-1251 byte and mapped to the
// letter it stands for. Text with nothing above U+007F, or with anything above U+00FF (already
// real Unicode), is returned unchanged. The one byte Windows-1251 leaves undefined (0x98) becomes
// U+FFFD.
QString fixAnsiText(const QString& text);
