#pragma once

#include <QString>

// Repairs text whose Windows-1251 bytes were taken one byte per character as Latin-1
// (serial port names and descriptions on Russian Windows come out that way). Pure ASCII
// and text that already holds characters above U+00FF are returned unchanged.
QString fixAnsiText(const QString& text);
