#include "chat/glyph_zip.h"

#include <algorithm>
#include <iterator>

namespace {

struct Glyph {
    char16_t from;
    char16_t to;
};

constexpr Glyph sameLooking[] = {
    {u'А', u'A'}, {u'В', u'B'}, {u'Е', u'E'}, {u'К', u'K'}, {u'М', u'M'}, {u'Н', u'H'},      {u'О', u'O'},
    {u'Р', u'P'}, {u'С', u'C'}, {u'Т', u'T'}, {u'Х', u'X'}, {u'а', u'a'}, {u'е', u'e'},      {u'ё', u'e'},
    {u'о', u'o'}, {u'р', u'p'}, {u'с', u'c'}, {u'у', u'y'}, {u'х', u'x'}, {u'\u2014', u'-'},
};

constexpr Glyph handwritten[] = {
    {u'т', u'm'},
    {u'п', u'n'},
    {u'и', u'u'},
    {u'д', u'g'},
};

constexpr Glyph loose[] = {
    {u'б', u'6'}, {u'З', u'3'}, {u'У', u'Y'}, {u'Д', u'D'}, {u'к', u'k'},
    {u'г', u'r'}, {u'ш', u'w'}, {u'Ш', u'W'}, {u'ч', u'4'}, {u'ь', u'b'},
};

template <std::size_t N>
bool lookUp(const Glyph (&table)[N], char16_t c, char16_t& out) {
    const auto* found = std::find_if(std::begin(table), std::end(table), [c](const Glyph& g) { return g.from == c; });
    if (found == std::end(table)) return false;
    out = found->to;
    return true;
}

}  // namespace

QString GlyphZip::apply(const QString& text, int level) {
    if (level < 1) return text;
    QString out;
    out.reserve(text.size());
    // Every letter of the tables lies in the Basic Multilingual Plane, outside the surrogates: a
    // surrogate, paired or not, is copied as it is, so code points above it never change.
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        char16_t replaced = c;
        if (!ch.isSurrogate()) {
            if (!(level >= 2 && lookUp(handwritten, c, replaced)) && !(level >= 3 && lookUp(loose, c, replaced)))
                lookUp(sameLooking, c, replaced);
        }
        out.append(QChar(replaced));
    }
    return out;
}
