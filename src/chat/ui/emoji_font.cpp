/*
 * Finds out which emoji the installed font can draw and adapts an emoji's text to that font. With
 * a colour emoji family the variation selector is removed; without one it is added where a
 * character would otherwise appear as a plain symbol.
 */
#include "chat/ui/emoji_font.h"

#include "kit/kit.h"

#include <QFont>
#include <QGuiApplication>
#include <QRawFont>

EmojiFont::EmojiFont(QObject* parent) : QObject(parent) {}

EmojiFont* EmojiFont::create(QQmlEngine*, QJSEngine*) { return new EmojiFont; }

QString EmojiFont::family() { return kit::colorEmojiFamily(); }

bool EmojiFont::drawable(const QString& emoji) { return drawableTest()(emoji); }

std::function<bool(const QString&)> EmojiFont::drawableTest() {
    const QString name = family();
    const QRawFont font = QRawFont::fromFont(name.isEmpty() ? QGuiApplication::font() : QFont(name));
    // The font is captured by value, so the test stays usable after this function returns and
    // loads nothing per emoji.
    return [font](const QString& emoji) {
        if (!font.isValid() || emoji.isEmpty()) return false;
        // A sequence passes only if all its characters are in the font; one missing character
        // fails it.
        for (char32_t c : emoji.toUcs4())
            if (c != 0xFE0F && !font.supportsCharacter(c)) return false;
        return true;
    };
}

QString EmojiFont::shown(const QString& emoji) {
    QString form = emoji;
    form.remove(QChar(0xFE0F));
    return form;
}

namespace {

// Characters that are emoji but drawn as text unless a selector asks otherwise: the symbols of
// the basic plane (© ® ‼ ⁉ ™ arrows, ⌚ ☀ ❤ ✔ and the like) and the enclosed letters and
// ideographs of the supplementary one (🅰 🈂).
bool textByDefault(char32_t c) {
    return c == 0x00A9 || c == 0x00AE || (c >= 0x203C && c <= 0x3299) || (c >= 0x1F170 && c <= 0x1F251);
}

}  // namespace

QString EmojiFont::withEmojiPresentation(const QString& emoji) {
    const QList<uint> points = emoji.toUcs4();
    QString form;
    form.reserve(emoji.size() + 2);
    for (qsizetype i = 0; i < points.size(); ++i) {
        const char32_t c = points[i];
        form.append(QString::fromUcs4(&c, 1));
        // U+FE0E, which asks for text, counts as a choice too and is kept. A lone U+2764 has no
        // selector after it and becomes U+2764 U+FE0F.
        const bool selected = i + 1 < points.size() && (points[i + 1] == 0xFE0F || points[i + 1] == 0xFE0E);
        if (textByDefault(c) && !selected) form.append(QChar(0xFE0F));
    }
    return form;
}

QString EmojiFont::presented(const QString& emoji) {
    return family().isEmpty() ? withEmojiPresentation(emoji) : shown(emoji);
}
