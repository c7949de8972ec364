// Glyph compression of outgoing texts: Cyrillic letters replaced by Latin or digit look-alikes,
// so that a message takes fewer UTF-8 bytes on the radio (a Cyrillic letter takes two bytes, its
// replacement one; the em dash three and the hyphen one). The user picks the level in the setting
// "chat.glyphZipLevel":
//   1  letters that look the same (А→A, е→e, ... and — → -);
//   2  also т→m, п→n, и→u, д→g;
//   3  also б→6, З→3, У→Y, Д→D, к→k, г→r, ш→w, Ш→W, ч→4, ь→b.
// Letters without a look-alike (ж, ы, я, ...) are never changed.
#pragma once

#include <QString>

class GlyphZip {
public:
    static constexpr int maxLevel = 3;

    GlyphZip() = delete;

    // The text with its letters replaced at `level`: below 1 the text itself, above 3 as 3.
    // Works on code points: surrogate pairs (emoji) and lone surrogates pass unchanged.
    static QString apply(const QString& text, int level);
};
