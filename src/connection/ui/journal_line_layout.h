#pragma once

#include <QtQml/qqmlregistration.h>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>

// Where the characters of a journal line stand as its plain text item draws them. The lines of the
// journal's list are plain Text items, cheap to draw and to reuse while the list scrolls; what a
// text editor would tell of them (the column under the pointer, the cursor's place, the boxes the
// selected part fills) is worked out here from the line's text laid out again the way the Text item
// lays it out: the same font, the text's width between the item's paddings, wrapped at word
// boundaries (anywhere within a word longer than a row), rows one below the other, aligned to the
// right when the text reads right to left. Only the lines under the pointer or within the
// selection are laid out again, and only when asked.
//
// A column is a place between two characters of the text (0 before its first, the text's length
// after its last). Points and boxes are in the text's own box: x from its left edge, y from the
// top of its first row (the item adds its paddings).
class JournalLineLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The column nearest to `point`: on the row at its height (the first row above the text, the
    // last below it), the place between characters nearest to its x (the row's start left of it,
    // its end right of it). Never within a character written as two halves or a cluster of marks.
    Q_INVOKABLE static int columnAt(const QString& text, const QFont& font, qreal width, QPointF point);
    // The cursor standing at `column` (held within the text): its x, the top of its row and the
    // row's height; no width.
    Q_INVOKABLE static QRectF cursorBox(const QString& text, const QFont& font, qreal width, int column);
    // The boxes the part from column `from` to column `to` fills: on one row, from one to the other;
    // across rows, the rest of the first row to the right edge, the whole rows between and the
    // start of the last row. A `to` past the text's end takes the line break too: the last box
    // reaches the right edge. None for an empty part.
    Q_INVOKABLE static QList<QRectF> selectedBoxes(const QString& text, const QFont& font, qreal width, int from,
                                                   int to);
};
