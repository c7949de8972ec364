#include "connection/ui/journal_selection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringList>

#include <algorithm>

void JournalSelection::setModel(JournalModel* model) {
    if (model == _model) return;
    if (_model) disconnect(_model, nullptr, this, nullptr);
    _model = model;
    if (_model) {
        connect(_model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) { _inserted(first, last); });
        connect(_model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex&, int first, int last) { _removed(first, last); });
        connect(_model, &QAbstractItemModel::modelReset, this, &JournalSelection::clear);
        connect(_model, &QObject::destroyed, this, &JournalSelection::clear);
    }
    clear();
    emit modelChanged();
}

int JournalSelection::_clamped(int row) const { return std::clamp(row, 0, std::max(0, _rows() - 1)); }

void JournalSelection::_set(int anchor, int current) {
    if (_rows() == 0 || anchor < 0 || current < 0) anchor = current = -1;
    if (anchor == _anchor && current == _current) return;
    _anchor = anchor;
    _current = current;
    emit selectionChanged();
}

void JournalSelection::press(int row, bool extend) {
    if (_rows() == 0 || row < 0) return;
    row = _clamped(row);
    _set(extend && hasSelection() ? _anchor : row, row);
}

void JournalSelection::dragTo(int row) {
    if (!hasSelection() || row < 0) return;
    _set(_anchor, _clamped(row));
}

void JournalSelection::move(int step, bool extend) {
    if (_rows() == 0) return;
    const int from = hasSelection() ? _current : (step > 0 ? -1 : _rows());
    moveTo(from + step, extend);
}

void JournalSelection::moveTo(int row, bool extend) {
    if (_rows() == 0) return;
    row = _clamped(row);
    _set(extend && hasSelection() ? _anchor : row, row);
}

void JournalSelection::selectAll() {
    if (_rows() == 0) return;
    _set(0, _rows() - 1);
}

void JournalSelection::clear() { _set(-1, -1); }

QString JournalSelection::selectedText() const {
    if (!hasSelection() || !_model) return {};
    QStringList lines;
    const int last = std::min(lastRow(), _rows() - 1);
    for (int row = firstRow(); row <= last; ++row)
        lines.append(_model->data(_model->index(row), JournalModel::TextRole).toString());
    return lines.join(QLatin1Char('\n'));
}

bool JournalSelection::copy() const {
    if (!hasSelection()) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->setText(selectedText());
    return true;
}

void JournalSelection::_inserted(int first, int last) {
    if (!hasSelection()) return;
    const int count = last - first + 1;
    // Rows before the run (or inside it) push it down; rows after it leave it alone.
    const auto shift = [&](int row) { return row >= first ? row + count : row; };
    _set(shift(_anchor), shift(_current));
}

void JournalSelection::_removed(int first, int last) {
    if (!hasSelection()) return;
    const int count = last - first + 1;
    const int low = firstRow();
    const int high = lastRow();
    // The whole run went.
    if (low >= first && high <= last) {
        clear();
        return;
    }
    // Each end: rows after the removed ones move up; an end inside them stands on the nearest
    // row of the run that stayed.
    const auto moved = [&](int row, bool isLow) {
        if (row > last) return row - count;
        if (row < first) return row;
        return isLow ? first : first - 1;
    };
    const bool anchorIsLow = _anchor <= _current;
    _set(moved(_anchor, anchorIsLow), moved(_current, !anchorIsLow));
}
