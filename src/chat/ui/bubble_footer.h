#pragma once

#include "chat/ui/bubble_facts.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QFont>
#include <QList>
#include <QQuickItem>
#include <QVariantMap>

class QPainter;

// The footer line of a message bubble, drawn in one item: the lock and signature marks, the
// source marks (an icon and its text each) on the left; the time and, for own messages, the
// delivery mark on the right; the gateway chip midway between them. It reads the footer part of
// the bubble facts (`bubble`, or by name as `BubbleFacts::toVariant` gives them), tells the hint
// of the mark under a point and whether the chip is there.
//
// Each piece is drawn once into a small picture kept by the window for every footer that shows
// the same piece in the same place within a pixel (the footers of a list repeat their marks,
// figures and chips), and the footer's node is a quad a piece over those pictures: a frame that
// shows new rows draws only the pieces not shown before (mostly their times), and the pictures
// share a few small pages of the window's own (not the scene graph's atlas, which is sized after
// the window), so footers are drawn together.
class BubbleFooter : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap facts READ facts WRITE setFacts NOTIFY factsChanged)
    Q_PROPERTY(BubbleFacts bubble READ bubble WRITE setBubble NOTIFY factsChanged)
    Q_PROPERTY(int pixelSize READ pixelSize WRITE setPixelSize NOTIFY layoutChanged)
    // Space above the line, part of the item.
    Q_PROPERTY(int topPadding READ topPadding WRITE setTopPadding NOTIFY layoutChanged)
    // The source marks, the chip's icon and count, the signature and a pending delivery mark.
    // The source marks and the chip's content carry words and figures: where the outline does not
    // read as text on the bubble (or on the chip), they take its hue made readable.
    Q_PROPERTY(QColor outline MEMBER _outline WRITE setOutline NOTIFY coloursChanged)
    // The bubble's fill, which the marks and the chip stand on.
    Q_PROPERTY(QColor background MEMBER _background WRITE setBackground NOTIFY coloursChanged)
    Q_PROPERTY(QColor timeColor MEMBER _timeColor WRITE setTimeColor NOTIFY coloursChanged)
    // The chip is filled with it, faint.
    Q_PROPERTY(QColor onSurface MEMBER _onSurface WRITE setOnSurface NOTIFY coloursChanged)
    Q_PROPERTY(QColor primary MEMBER _primary WRITE setPrimary NOTIFY coloursChanged)
    Q_PROPERTY(QColor error MEMBER _error WRITE setError NOTIFY coloursChanged)
    // The delivery mark drawn ("clock", "doubleTick", "verifiedSeal", "crossedShield",
    // "exclamation"; empty for none).
    Q_PROPERTY(QString ack READ ack NOTIFY factsChanged)

public:
    explicit BubbleFooter(QQuickItem* parent = nullptr);

    // What is drawn, left to right, in item coordinates.
    struct Piece {
        enum class Kind { glyph, text, chip };
        Kind kind = Kind::text;
        QRectF rect;
        QString text;
        int glyphSize = 0;  // glyphs: the icon's pixel size
        // The colour: "outline", "mark" (a source mark), "chipMark" (the chip's icon and
        // count), "time", "primary", "green", "error".
        QString role;
        int tip = -1;        // index into the hints
        int flexBefore = 0;  // flexible spaces to its left: it moves right with the width
    };

    QVariantMap facts() const { return _facts.toVariant(); }
    void setFacts(const QVariantMap& facts);
    const BubbleFacts& bubble() const { return _facts; }
    void setBubble(const BubbleFacts& facts);
    int pixelSize() const { return _pixelSize; }
    void setPixelSize(int size);
    int topPadding() const { return _topPadding; }
    void setTopPadding(int padding);
    void setOutline(const QColor& c) { _setColour(_outline, c); }
    void setBackground(const QColor& c) { _setColour(_background, c); }
    void setTimeColor(const QColor& c) { _setColour(_timeColor, c); }
    void setOnSurface(const QColor& c) { _setColour(_onSurface, c); }
    void setPrimary(const QColor& c) { _setColour(_primary, c); }
    void setError(const QColor& c) { _setColour(_error, c); }
    QString ack() const { return _ack; }

    const QList<Piece>& pieces() const { return _pieces; }
    // The hint of what lies under (x, y): a source mark's, the gateway chip's or the delivery
    // mark's; empty elsewhere.
    Q_INVOKABLE QString tipAt(qreal x, qreal y) const;
    // Whether (x, y) lies on the gateway chip.
    Q_INVOKABLE bool chipAt(qreal x, qreal y) const;
    // Where a piece is drawn at the item's present width, and in which colour.
    QRectF placed(const Piece& piece) const;
    QColor colourOf(const Piece& piece) const;

    // The icon font's code point of a source mark or delivery mark name; empty for unknown.
    static QString glyphOf(const QString& name);

    // Draws the footer at its present width with the painter, as its node shows it.
    void paint(QPainter* painter) const;

    // Draws a one-line text exactly as painter->drawText(rect, flags, text) does (flags: an
    // alignment), keeping the text's layout for the next footers drawn on the same thread: the
    // footers of a list repeat the same marks, figures and times, and a frame that shows new
    // rows then lays out each text once instead of at every footer.
    static void drawLine(QPainter* painter, const QRectF& rect, int flags, const QString& text);

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;

signals:
    void factsChanged();
    void layoutChanged();
    void coloursChanged();

private:
    void _setColour(QColor& slot, const QColor& colour);
    void _layout();
    void _relayout();
    QColor _colourOf(const QString& role) const;
    QColor _chipFill() const;
    void _readableColours();

    BubbleFacts _facts;
    int _pixelSize = 11;
    int _topPadding = 0;
    QColor _outline = Qt::gray;
    QColor _timeColor = Qt::darkGray;
    QColor _onSurface = Qt::black;
    QColor _primary = Qt::blue;
    QColor _error = Qt::red;
    QColor _background;
    // The outline made readable as text on the bubble and on the chip (see `outline`).
    QColor _mark = Qt::gray;
    QColor _chipMark = Qt::gray;
    QString _ack;
    QList<Piece> _pieces;
    int _flexCount = 1;
    QStringList _tips;
    QFont _textFont;
    QString _textFontKey;
};
