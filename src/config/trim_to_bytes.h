#pragma once

#include <QString>

// The longest start of the text whose UTF-8 form has at most `limit` bytes, cut between code
// points (a character made of several code points may lose some of them). A text that fits is
// returned unchanged.
QString trimToBytes(const QString& text, int limit);
