/*
 * Holds the layout, colour and text rules of the shared views as free functions, with Kit as a
 * thin object that offers them to QML. The functions depend on their arguments alone, except
 * colorEmojiFamily, which remembers its first answer. The contrast rules build on each other:
 * readableOn changes a colour until contrastRatio is satisfied, and that compares two values of
 * relativeLuminance.
 */
#include "kit/kit.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QJSEngine>

#include <algorithm>
#include <cmath>

namespace kit {

bool isWide(double windowWidth) { return windowWidth >= wideFrom; }

std::optional<int> splitListWidth(double windowWidth) {
    if (!isWide(windowWidth)) return std::nullopt;
    // A window of 840 gives 252, raised to 260; 1000 gives 300; 1300 gives 390, cut to 380.
    return std::clamp(int(std::floor(windowWidth * 0.3)), 260, 380);
}

bool avatarNeedsRing(const QColor& fill, const QColor& surface) {
    // Weighs the stored channel values directly, unlike relativeLuminance, which first converts
    // them to linear light.
    const auto luma = [](const QColor& c) { return 0.299 * c.redF() + 0.587 * c.greenF() + 0.114 * c.blueF(); };
    return std::abs(luma(fill) - luma(surface)) < 0.15;
}

QColor nodeColor(quint32 nodeNum) { return QColor((nodeNum >> 16) & 0xFF, (nodeNum >> 8) & 0xFF, nodeNum & 0xFF); }

QColor nodeNumColor(double nodeNum) {
    // Written as a negation so that NaN is caught too. The range has to be checked before the
    // cast, as converting a double outside the range of quint32 is undefined.
    if (!(nodeNum >= 0) || nodeNum > 4294967295.0) return nodeColor(0);
    return nodeColor(quint32(nodeNum));
}

QColor avatarTextColor(const QColor& fill) {
    const double luminance = 0.299 * fill.redF() + 0.587 * fill.greenF() + 0.114 * fill.blueF();
    return luminance > 0.6 ? QColor(Qt::black) : QColor(Qt::white);
}

QString avatarText(const QString& shortName) {
    const QString trimmed = shortName.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("?") : trimmed;
}

double relativeLuminance(const QColor& color) {
    const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

double contrastRatio(const QColor& foreground, const QColor& background) {
    const QColor under = background.toRgb();
    QColor over = foreground.toRgb();
    // Mixes the stored channel values by the foreground's alpha and gives an opaque colour. The
    // background's own alpha is not considered.
    if (over.alphaF() < 1.0) {
        const double a = over.alphaF();
        over = QColor::fromRgbF(float(over.redF() * a + under.redF() * (1 - a)),
                                float(over.greenF() * a + under.greenF() * (1 - a)),
                                float(over.blueF() * a + under.blueF() * (1 - a)));
    }
    const double l1 = relativeLuminance(over);
    const double l2 = relativeLuminance(under);
    // The order of the two does not matter. White and black give 1.05 / 0.05 = 21.
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

QColor readableOn(const QColor& color, const QColor& background, double ratio) {
    if (!color.isValid() || contrastRatio(color, background) >= ratio) return color;
    // Near 0.18 black and white contrast about equally: 0.23 / 0.05 = 4.6 and 1.05 / 0.23 = 4.57.
    // The chosen direction can therefore reach 4.5 on any background, but not every higher ratio.
    const bool darken = relativeLuminance(background) > 0.18;
    QColor hsl = color.toHsl();
    float hue = 0, saturation = 0, lightness = 0, alpha = 1;
    hsl.getHslF(&hue, &saturation, &lightness, &alpha);
    // Qt reports the hue of a grey as -1, which fromHslF would refuse as out of range.
    if (hue < 0) hue = 0;  // a grey
    for (int step = 0; step < 100; ++step) {
        lightness = std::clamp(lightness + (darken ? -0.01f : 0.01f), 0.0f, 1.0f);
        const QColor next = QColor::fromHslF(hue, saturation, lightness, 1.0f);
        // Ends at full black or white even if the ratio is not met there. The result is opaque,
        // whatever the alpha of the input.
        if (contrastRatio(next, background) >= ratio || lightness <= 0.0f || lightness >= 1.0f) return next.toRgb();
    }
    return darken ? QColor(Qt::black) : QColor(Qt::white);
}

QString elideWords(const QString& text, const QFont& font, double width) {
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(text) <= width) return text;
    const QString ellipsis(QChar(0x2026));
    // Cut at the blanks from the end until the rest and the ellipsis fit.
    qsizetype end = text.size();
    // A blank at index 0 ends the search, since nothing would stand before it. It also keeps end -
    // 1 from becoming -1, which lastIndexOf would take as the last character.
    while ((end = text.lastIndexOf(QLatin1Char(' '), end - 1)) > 0) {
        QString head = text.left(end);
        // Drops punctuation left hanging before the ellipsis: "Hello, world" cut at its blank
        // becomes "Hello…", not "Hello,…".
        while (head.endsWith(QLatin1Char(' ')) || head.endsWith(QLatin1Char(',')) || head.endsWith(QChar(0x2014)) ||
               head.endsWith(QLatin1Char('-')) || head.endsWith(QLatin1Char(':')))
            head.chop(1);
        if (!head.isEmpty() && metrics.horizontalAdvance(head + ellipsis) <= width) return head + ellipsis;
    }
    return metrics.elidedText(text, Qt::ElideRight, width);
}

QString keepWordsWhole(const QString& text) {
    QString kept = text;
    // A letter or a digit, of any script.
    const auto inWord = [](QChar c) { return c.isLetterOrNumber(); };
    // The bounds guarantee a neighbour on both sides, and each replacement keeps the length, so
    // the index stays right. In "a-b-c" both hyphens change; in "a--b" neither does.
    for (qsizetype i = 1; i + 1 < kept.size(); ++i)
        if (kept.at(i) == QLatin1Char('-') && inWord(kept.at(i - 1)) && inWord(kept.at(i + 1))) kept[i] = QChar(0x2011);
    return kept;
}

QString badgeText(int count) {
    if (count <= 0) return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

QString colorEmojiFamily() {
    // Looked up once, so fonts installed later are not noticed. The order of the list is the order
    // of preference.
    static const QString found = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* family : {"Noto Color Emoji", "Twemoji", "JoyPixels", "Apple Color Emoji", "Segoe UI Emoji"})
            if (installed.contains(QLatin1String(family))) return QString::fromLatin1(family);
        return QString();
    }();
    return found;
}

// Expects whole code points, so surrogate pairs must be joined first. The digit of a keycap
// sequence is not matched, only the marks after it.
bool isEmojiPart(char32_t c) {
    return (c >= 0x1F000 && c <= 0x1FAFF)   // pictographs, emoticons, transport, supplemental symbols
           || (c >= 0x2600 && c <= 0x27BF)  // miscellaneous symbols and dingbats
           || (c >= 0x2B05 && c <= 0x2B55)  // arrows, squares and stars of the emoji set
           || (c >= 0x231A && c <= 0x23FA)  // watch, hourglass, media buttons
           || c == 0x200D || c == 0xFE0F || c == 0x20E3 || (c >= 0xE0020 && c <= 0xE007F);
}

}  // namespace kit

// The QML engine takes ownership of the singleton returned here.
Kit* Kit::create(QQmlEngine*, QJSEngine*) { return new Kit(); }

QColor Kit::nodeColor(double nodeNum) const { return kit::nodeNumColor(nodeNum); }

void Kit::drawOnlyWhatIsInView(QQuickItem* textEdit) const {
    // The scrolling view (a Flickable that clips) tells the edit what of it is in view.
    if (textEdit) textEdit->setFlag(QQuickItem::ItemObservesViewport);
}

// An object without a textFormat property reads as 0 and is treated as plain text.
void Kit::keepWordsWhole(QObject* textItem) const {
    // Text.PlainText.
    if (!textItem || textItem->property("textFormat").toInt() != 0) return;
    const QString text = textItem->property("text").toString();
    const QString kept = kit::keepWordsWhole(text);
    // Writing only on a difference lets this be called from a text change handler: the write
    // triggers it once more, and that pass finds nothing left to replace.
    if (kept != text) textItem->setProperty("text", kept);
}
