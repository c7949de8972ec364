// The system's colour emoji font: the family emoji are drawn in, which emoji it has a picture
// for, and the form of an emoji that it draws in one piece.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <functional>

class QJSEngine;
class QQmlEngine;

class EmojiFont : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The first of the known colour emoji families installed; "" when there is none.
    Q_PROPERTY(QString family READ family CONSTANT)

public:
    explicit EmojiFont(QObject* parent = nullptr);
    static EmojiFont* create(QQmlEngine* engine, QJSEngine* script);

    // These need the GUI application.
    static QString family();
    // Whether the emoji font (else the application font) has every character of the emoji,
    // the presentation selector aside.
    static bool drawable(const QString& emoji);
    // The same test over one loaded font, for many emoji.
    static std::function<bool(const QString&)> drawableTest();
    // The emoji without presentation selectors: the emoji font need not map them, and text
    // layout would hand them to another font, breaking a keycap or a joined sequence apart.
    // Drawn in the emoji family, this form is one picture.
    Q_INVOKABLE static QString shown(const QString& emoji);
    // The emoji with the emoji presentation selector (U+FE0F) after every character that would
    // otherwise be drawn as a plain text symbol (❤ → ❤️), one already there kept.
    static QString withEmojiPresentation(const QString& emoji);
    // What a reaction or an emoji cell shows, drawn in `family`: the one-piece form when the
    // colour font is there, else the form with presentation selectors, so that any font with
    // colour emoji draws a picture rather than a black or white symbol.
    Q_INVOKABLE static QString presented(const QString& emoji);
};
