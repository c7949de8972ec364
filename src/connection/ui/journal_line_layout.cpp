#include "connection/ui/journal_line_layout.h"

#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace {

// Lays `text` out into `layout` as a plain Text item of that font and text width does (wrapped,
// its rows stacked from y 0, design metrics as Qt's own text rendering uses them).
void layOut(QTextLayout& layout, const QString& text, const QFont& font, qreal width) {
    // A line break within the text is drawn as one (and keeps the text's columns).
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(shown);
    layout.setFont(font);
    QTextOption option(text.isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(0, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}

// The row a column stands on (the last one for a column at the text's end).
QTextLine rowOf(const QTextLayout& layout, int column) {
    const QTextLine line = layout.lineForTextPosition(column);
    return line.isValid() ? line : layout.lineAt(layout.lineCount() - 1);
}

}  // namespace

int JournalLineLayout::columnAt(const QString& text, const QFont& font, qreal width, QPointF point) {
    QTextLayout layout;
    layOut(layout, text, font, width);
    if (layout.lineCount() == 0) return 0;
    int row = 0;
    while (row + 1 < layout.lineCount() && point.y() >= layout.lineAt(row + 1).y()) ++row;
    return layout.lineAt(row).xToCursor(point.x(), QTextLine::CursorBetweenCharacters);
}

QRectF JournalLineLayout::cursorBox(const QString& text, const QFont& font, qreal width, int column) {
    QTextLayout layout;
    layOut(layout, text, font, width);
    if (layout.lineCount() == 0) return {};
    column = std::clamp(column, 0, int(text.size()));
    const QTextLine line = rowOf(layout, column);
    return {line.cursorToX(column), line.y(), 0, line.height()};
}

QList<QRectF> JournalLineLayout::selectedBoxes(const QString& text, const QFont& font, qreal width, int from, int to) {
    if (from < 0 || to <= from) return {};
    QTextLayout layout;
    layOut(layout, text, font, width);
    if (layout.lineCount() == 0) return {};
    const int length = int(text.size());
    const QTextLine first = rowOf(layout, std::min(from, length));
    const QTextLine last = rowOf(layout, std::min(to, length));
    const qreal start = first.cursorToX(std::min(from, length));
    const qreal end = to > length ? width : last.cursorToX(to);
    if (first.lineNumber() == last.lineNumber())
        return {QRectF(start, first.y(), std::max<qreal>(0, end - start), first.height())};
    QList<QRectF> boxes{QRectF(start, first.y(), std::max<qreal>(0, width - start), first.height())};
    const qreal betweenTop = first.y() + first.height();
    if (last.y() > betweenTop) boxes.append(QRectF(0, betweenTop, width, last.y() - betweenTop));
    boxes.append(QRectF(0, last.y(), std::max<qreal>(0, end), last.height()));
    return boxes;
}
