#pragma once

#include <QtQml/qqmlregistration.h>
#include <QMetaType>

#include <limits>

// The selected span of the journal's text as the lines' delegates read it: from a character of one
// line (its start) to a character of another (its end), start before end; empty when nothing is
// selected. A column is a place between two characters of the line's text (0 before its first,
// the text's length after its last). Each line asks for its own part, so that a line that scrolls
// into view draws its share of the span without a pass over the others:
//   selectedFrom: selection.span.startIn(index)
//   selectedTo: selection.span.endIn(index)
class JournalSpan {
    Q_GADGET
    QML_VALUE_TYPE(journalSpan)

public:
    JournalSpan() = default;
    JournalSpan(int startRow, int startColumn, int endRow, int endColumn)
        : _startRow(startRow), _startColumn(startColumn), _endRow(endRow), _endColumn(endColumn) {}

    bool isEmpty() const { return _startRow < 0; }
    int startRow() const { return _startRow; }
    int startColumn() const { return _startColumn; }
    int endRow() const { return _endRow; }
    int endColumn() const { return _endColumn; }

    // Where the span begins and ends on the row, −1 for a row outside it. On the rows before its
    // last one it ends past any line's end (`toLineEnd`): the line takes its whole rest. (A line
    // clamps the columns to its own length: its text is not read here.)
    Q_INVOKABLE int startIn(int row) const;
    Q_INVOKABLE int endIn(int row) const;
    static constexpr int toLineEnd = std::numeric_limits<int>::max();

    bool operator==(const JournalSpan& other) const = default;

private:
    int _startRow = -1;
    int _startColumn = -1;
    int _endRow = -1;
    int _endColumn = -1;
};
