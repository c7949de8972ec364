/*
 * Keeps a text selection over the model's rows as two places, the anchor and the cursor, which are
 * put in order only when read. Presses, drags, keys and the model's row changes each work out new
 * places and hand them to _set, the one method that writes the pair, and it signals only when the
 * pair differs. Both places are set or neither is, so hasCursor needs to test the cursor alone.
 * Line text is read from the model when needed and not kept.
 */
#include "connection/ui/journal_selection.h"

#include <QClipboard>
#include <QGuiApplication>

void JournalSelection::setModel(JournalModel* model) {
    if (model == _model) return;
    // Row changes of the previous model must no longer shift places that belong to the new one.
    if (_model) disconnect(_model, nullptr, this, nullptr);
    _model = model;
    if (_model) {
        connect(_model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) { _inserted(first, last); });
        connect(_model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex&, int first, int last) { _removed(first, last); });
        // The places are bare row numbers, which mean nothing once the rows are replaced or the
        // model is gone.
        connect(_model, &QAbstractItemModel::modelReset, this, &JournalSelection::clear);
        connect(_model, &QObject::destroyed, this, &JournalSelection::clear);
    }
    clear();
    emit modelChanged();
}

QString JournalSelection::_text(int row) const {
    return _model ? _model->data(_model->index(row), JournalModel::TextRole).toString() : QString();
}

// In a list of 5 rows whose last line has 12 characters, row 9 and column 50 give {4, 12}.
JournalSelection::Place JournalSelection::_clamped(int row, int column) const {
    if (_rows() == 0) return {};
    row = std::clamp(row, 0, _rows() - 1);
    const QString text = _text(row);
    column = std::clamp(column, 0, int(text.size()));
    // Never between the two halves of a character written as a surrogate pair.
    if (column > 0 && column < text.size() && text.at(column - 1).isHighSurrogate() && text.at(column).isLowSurrogate())
        --column;
    return {row, column};
}

JournalSelection::Place JournalSelection::_end() const {
    if (_rows() == 0) return {};
    return {_rows() - 1, _length(_rows() - 1)};
}

JournalSpan JournalSelection::span() const {
    if (!hasSelection()) return {};
    // Places compare by row, then by column: a drag up from {5, 3} to {2, 7} starts at {2, 7}.
    const Place start = std::min(_anchor, _current);
    const Place end = std::max(_anchor, _current);
    return {start.row, start.column, end.row, end.column};
}

bool JournalSelection::contains(int row, int column) const {
    if (!hasSelection()) return false;
    const Place place{row, column};
    return std::min(_anchor, _current) <= place && place <= std::max(_anchor, _current);
}

void JournalSelection::_set(Place anchor, Place current) {
    // One unset end unsets both, which keeps the pair whole when the list is empty.
    if (_rows() == 0 || anchor.row < 0 || current.row < 0) anchor = current = Place{};
    if (anchor == _anchor && current == _current) return;
    _anchor = anchor;
    _current = current;
    emit selectionChanged();
}

// Without a cursor there is no anchor to keep, so even an extending move puts both ends at the new
// place.
void JournalSelection::_moveTo(Place to, bool extend) { _set(extend && hasCursor() ? _anchor : to, to); }

void JournalSelection::press(int row, int column, bool extend) {
    // A negative row has to stop here, since _clamped would turn it into row 0.
    if (_rows() == 0 || row < 0) return;
    _moveTo(_clamped(row, column), extend);
}

void JournalSelection::dragTo(int row, int column) {
    if (!hasCursor() || row < 0) return;
    _set(_anchor, _clamped(row, column));
}

void JournalSelection::moveBy(int characters, bool extend) {
    if (_rows() == 0 || characters == 0) return;
    if (!hasCursor()) {
        // The first move only places the cursor, however large the count.
        _moveTo(characters > 0 ? _start() : _end(), extend);
        return;
    }
    Place place = _current;
    QString text = _text(place.row);
    // Each step crosses one character or one line break: from column 3 of a 4-character line, 3
    // steps forward reach column 4, then column 0 of the next line, then column 1. At the ends of
    // the list the steps left change nothing.
    for (int step = characters > 0 ? 1 : -1; characters != 0; characters -= step) {
        if (step > 0) {
            if (place.column < text.size()) {
                ++place.column;
                // A character written as a surrogate pair is one step.
                if (place.column < text.size() && text.at(place.column).isLowSurrogate()) ++place.column;
            } else if (place.row + 1 < _rows()) {
                place = {place.row + 1, 0};
                text = _text(place.row);
            }
        } else {
            if (place.column > 0) {
                --place.column;
                if (place.column > 0 && text.at(place.column).isLowSurrogate()) --place.column;
            } else if (place.row > 0) {
                text = _text(place.row - 1);
                place = {place.row - 1, int(text.size())};
            }
        }
    }
    _moveTo(place, extend);
}

void JournalSelection::moveLines(int lines, bool extend) {
    if (_rows() == 0 || lines == 0) return;
    if (!hasCursor()) {
        _moveTo(lines > 0 ? _start() : _end(), extend);
        return;
    }
    // The column is the cursor's present one: from column 40, a stop on a line of 10 characters
    // makes the next move start from 10.
    _moveTo(_clamped(_current.row + lines, _current.column), extend);
}

void JournalSelection::moveToStart(bool extend) { _moveTo(_start(), extend); }

void JournalSelection::moveToEnd(bool extend) { _moveTo(_end(), extend); }

void JournalSelection::selectAll() { _set(_start(), _end()); }

void JournalSelection::collapse() { _set(_current, _current); }

void JournalSelection::clear() { _set({}, {}); }

QString JournalSelection::selectedText() const {
    if (!hasSelection() || !_model) return {};
    const Place start = std::min(_anchor, _current);
    const Place end = std::max(_anchor, _current);
    // One row is handled apart, as the code below would take its text twice with a line break
    // between.
    if (start.row == end.row) return _text(start.row).mid(start.column, end.column - start.column);
    QString text = _text(start.row).mid(start.column);
    for (int row = start.row + 1; row < end.row; ++row) text += QLatin1Char('\n') + _text(row);
    text += QLatin1Char('\n') + _text(end.row).left(end.column);
    return text;
}

bool JournalSelection::copy() const {
    if (!hasSelection()) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->setText(selectedText());
    return true;
}

// Lines appended at the end come after both places, so _set finds the pair unchanged and sends no
// signal.
void JournalSelection::_inserted(int first, int last) {
    if (!hasCursor()) return;
    const int count = last - first + 1;
    // Lines before a place (or at it) push it down; lines after it leave it alone.
    const auto shift = [&](Place place) { return place.row >= first ? Place{place.row + count, place.column} : place; };
    _set(shift(_anchor), shift(_current));
}

void JournalSelection::_removed(int first, int last) {
    if (!hasCursor()) return;
    const int count = last - first + 1;
    const Place low = std::min(_anchor, _current);
    const Place high = std::max(_anchor, _current);
    // All of it went (the cursor alone too).
    if (low.row >= first && high.row <= last) {
        clear();
        return;
    }
    // Each end: lines after the removed ones move up; an end on a removed line stands where the
    // part of the span that stayed begins or ends: the start of the line after them, the end of
    // the line before them.
    const auto moved = [&](Place place, bool isLow) {
        if (place.row > last) return Place{place.row - count, place.column};
        if (place.row < first) return place;
        // The check above returned if both ends were on removed lines. So a low end here has its
        // high end below them, and row first exists; a high end has its low end above them, and
        // first - 1 is not negative. Removing rows 0 to 1 turns {1, 4} to {5, 2} into {0, 0} to
        // {3, 2}.
        return isLow ? Place{first, 0} : Place{first - 1, _length(first - 1)};
    };
    // Keeps the direction: a span drawn upward still has its cursor at the upper end.
    const bool anchorIsLow = _anchor <= _current;
    _set(moved(_anchor, anchorIsLow), moved(_current, !anchorIsLow));
}
