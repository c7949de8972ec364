/*
 * Clips the span to one row: for rows 2 to 5, row 3 gives 0 and toLineEnd.
 */
#include "connection/ui/journal_span.h"

int JournalSpan::startIn(int row) const {
    if (isEmpty() || row < _startRow || row > _endRow) return -1;
    return row == _startRow ? _startColumn : 0;
}

int JournalSpan::endIn(int row) const {
    if (isEmpty() || row < _startRow || row > _endRow) return -1;
    return row == _endRow ? _endColumn : toLineEnd;
}
