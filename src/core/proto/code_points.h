#pragma once

#include <QStringView>

// Walking a text by code points rather than by UTF-16 units. A surrogate pair is one code point;
// a lone surrogate half counts as one of its own.
struct CodePoint {
    char32_t value = 0;
    // UTF-16 units it takes: 2 for a surrogate pair, else 1.
    qsizetype units = 1;
    // Its size in UTF-8 as QString::toUtf8 writes it (a lone surrogate half included).
    int utf8Bytes = 1;
};

// The code point that starts at `at` (0 <= at < text.size()).
CodePoint codePointAt(QStringView text, qsizetype at);

// The number of code points of the text.
qsizetype codePointCount(QStringView text);
