#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QFont>
#include <QObject>
#include <QQuickItem>
#include <QString>

#include <optional>

class QJSEngine;
class QQmlEngine;

// The rules behind the shared views, for QML and for tests.
namespace kit {

// The one width rule: two panes and the side rail from 840 logical pixels on.
inline constexpr int wideFrom = 840;
bool isWide(double windowWidth);

// Width of the list pane of a two-pane view: 30 % of the window, held between 260 and 380;
// none when the window is not wide (the list is shown alone).
std::optional<int> splitListWidth(double windowWidth);

// A node's colour: red, green and blue from bits 16–23, 8–15 and 0–7 of its number.
QColor nodeColor(quint32 nodeNum);
// The same for a number as QML holds it; black for one that is no node number.
QColor nodeNumColor(double nodeNum);
// Black on light fills (0.299 r + 0.587 g + 0.114 b above 0.6), white otherwise.
QColor avatarTextColor(const QColor& fill);
// Whether an avatar of this fill needs a thin ring to stand out from the surface behind it: the
// two differ by less than 0.15 in luma (0.299 r + 0.587 g + 0.114 b), e.g. a black avatar on the
// black theme.
bool avatarNeedsRing(const QColor& fill, const QColor& surface);
// The short name without surrounding blanks, or "?" when nothing is left.
QString avatarText(const QString& shortName);

// The relative luminance of an sRGB colour (0 black, 1 white) as accessibility guidelines
// define it, and the contrast ratio of two colours (1 to 21). A translucent foreground is first
// laid over the background.
double relativeLuminance(const QColor& color);
double contrastRatio(const QColor& foreground, const QColor& background);
// What readable text and icons need: 4.5:1 for body text, 3:1 for large text, icons and the
// outlines of controls.
inline constexpr double textContrast = 4.5;
inline constexpr double largeContrast = 3.0;

// The colour itself when it reads on `background` at `ratio` or better; else the same hue made
// darker (on a light background) or lighter (on a dark one), step by step, until it does. Status
// colours fixed for every theme (a green link, an amber wait) stay recognisable and readable.
QColor readableOn(const QColor& color, const QColor& background, double ratio);

// The widest a wide page's column of cards and fields grows; it stands centred in the window.
inline constexpr int pageColumnWidth = 720;

// The text cut after its last whole word that fits `width` with an ellipsis after it; only a
// first word wider than that is cut inside. The text unchanged when it fits.
QString elideWords(const QString& text, const QFont& font, double width);

// The text as wrapped text lays it out: each hyphen between two letters or digits ("Wi-Fi",
// "mesh-сети", "BLE-соединения") becomes a non-breaking hyphen (U+2011), drawn alike, so that a
// line never ends inside a hyphenated word. Other hyphens (a minus, a dash between blanks) stay.
QString keepWordsWhole(const QString& text);

// A count on a badge: "" for none, the number up to 99, "99+" above.
QString badgeText(int count);

// The installed colour emoji font's family, "" when there is none (needs the GUI application).
QString colorEmojiFamily();
// Whether the code point is part of an emoji drawn in colour: the pictographs, emoticons, symbols
// and dingbats of the emoji blocks, regional indicators, and the joiner, presentation selector,
// skin tones and keycap mark within an emoji sequence.
bool isEmojiPart(char32_t c);

}  // namespace kit

class Kit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int wideFrom READ wideFrom CONSTANT)
    Q_PROPERTY(int pageColumnWidth READ pageColumnWidth CONSTANT)
    Q_PROPERTY(QString colorEmojiFamily READ colorEmojiFamily CONSTANT)

public:
    using QObject::QObject;
    static Kit* create(QQmlEngine* engine, QJSEngine* script);

    int wideFrom() const { return kit::wideFrom; }
    int pageColumnWidth() const { return kit::pageColumnWidth; }
    QString colorEmojiFamily() const { return kit::colorEmojiFamily(); }
    Q_INVOKABLE QString elideWords(const QString& text, const QFont& font, double width) const {
        return kit::elideWords(text, font, width);
    }
    Q_INVOKABLE bool isWide(double windowWidth) const { return kit::isWide(windowWidth); }
    // 0 when the list is shown alone.
    Q_INVOKABLE int splitListWidth(double windowWidth) const { return kit::splitListWidth(windowWidth).value_or(0); }
    Q_INVOKABLE QColor nodeColor(double nodeNum) const;
    Q_INVOKABLE QColor avatarTextColor(const QColor& fill) const { return kit::avatarTextColor(fill); }
    Q_INVOKABLE bool avatarNeedsRing(const QColor& fill, const QColor& surface) const {
        return kit::avatarNeedsRing(fill, surface);
    }
    Q_INVOKABLE QString avatarText(const QString& shortName) const { return kit::avatarText(shortName); }
    Q_INVOKABLE QString badgeText(int count) const { return kit::badgeText(count); }
    // Lays out a plain text item's text with its hyphenated words kept whole (keepWordsWhole):
    // writes the item's `text` from C++, so a binding of it stays and its next value is kept
    // whole again. Texts in another format are left alone (a hyphen may belong to markup).
    Q_INVOKABLE void keepWordsWhole(QObject* textItem) const;
    // The same for a text laid out by a text item of its own (a message body that may be rich).
    Q_INVOKABLE QString wordsKeptWhole(const QString& text) const { return kit::keepWordsWhole(text); }
    Q_INVOKABLE QColor readableOn(const QColor& color, const QColor& background, double ratio) const {
        return kit::readableOn(color, background, ratio);
    }
    // Has a text edit that scrolls in a view of its own draw only the lines in that view. Without
    // it, the edit builds and draws the glyphs of its whole text at every change: a pasted
    // megabyte made each key wait a fifth of a second for the renderer, which kept hundreds of MiB
    // of them even after the text was gone.
    Q_INVOKABLE void drawOnlyWhatIsInView(QQuickItem* textEdit) const;
};
