#include "chat/ui/emoji_font.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QRawFont>
#include <QStringList>

EmojiFont::EmojiFont(QObject* parent) : QObject(parent) {}

EmojiFont* EmojiFont::create(QQmlEngine*, QJSEngine*) { return new EmojiFont; }

QString EmojiFont::family() {
    static const QString found = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* family : {"Noto Color Emoji", "Twemoji", "JoyPixels", "Apple Color Emoji", "Segoe UI Emoji"})
            if (installed.contains(QLatin1String(family))) return QString::fromLatin1(family);
        return QString();
    }();
    return found;
}

bool EmojiFont::drawable(const QString& emoji) { return drawableTest()(emoji); }

std::function<bool(const QString&)> EmojiFont::drawableTest() {
    const QString name = family();
    const QRawFont font = QRawFont::fromFont(name.isEmpty() ? QGuiApplication::font() : QFont(name));
    return [font](const QString& emoji) {
        if (!font.isValid() || emoji.isEmpty()) return false;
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
