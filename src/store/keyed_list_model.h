#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>
#include <utility>

// A list model over rows that carry a unique key (a row id, a node number). A new list is applied
// as row-level changes — removals, insertions, moves and changed rows — never as a reset, so views
// keep their scroll position and their delegates. Rows are values compared with ==.
//
// Moves: the rows that keep their relative order (the longest such run) stay where they are; only
// the others move, so one node that jumps to the top of a sorted list is one move, not a shift of
// every row in between.
template <class Row, class Key>
class KeyedListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(_rows.size());
    }

    const QList<Row>& rows() const { return _rows; }

protected:
    virtual Key keyOf(const Row& row) const = 0;
    // The roles whose values differ between two versions of one row; empty means every role.
    virtual QList<int> changedRoles(const Row& before, const Row& after) const {
        Q_UNUSED(before);
        Q_UNUSED(after);
        return {};
    }

    const Row& rowAt(int row) const { return _rows.at(row); }
    bool hasRow(const QModelIndex& index) const {
        return index.isValid() && !index.parent().isValid() && index.row() >= 0 && index.row() < _rows.size();
    }

    // Row-level changes for a model that finds the places of its rows itself (it keeps them
    // sorted, say): each is one change of the views, and shifts the rows after it once.
    // Puts `rows` in at `at`, the first of them at `at`.
    void insertRowsAt(int at, const QList<Row>& rows) {
        if (rows.isEmpty()) return;
        beginInsertRows(QModelIndex(), at, at + int(rows.size()) - 1);
        _rows.insert(at, rows.size(), Row{});
        std::copy(rows.begin(), rows.end(), _rows.begin() + at);
        endInsertRows();
    }
    // Takes out `count` rows from `at` on.
    void removeRowsAt(int at, int count) {
        if (count <= 0) return;
        beginRemoveRows(QModelIndex(), at, at + count - 1);
        _rows.remove(at, count);
        endRemoveRows();
    }
    // Moves the row at `from` so that it stands at `to` once moved, the rows between shifted by
    // one; nothing when it stands there already.
    void moveRowTo(int from, int to) {
        if (from == to) return;
        beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
        _moveRow(from, to);
        endMoveRows();
    }
    // Gives the row at `at` a new value: a changed row when it differs.
    void setRowAt(int at, const Row& row) { _update(at, row); }

    // Makes the model hold `next` (later rows with a key already seen are dropped).
    void applyRows(const QList<Row>& nextIn) {
        // The rows are shared with the caller's list (no copy) unless a key repeats.
        QList<Row> next = nextIn;
        QHash<Key, int> nextPos;
        nextPos.reserve(nextIn.size());
        bool repeats = false;
        for (int i = 0; i < nextIn.size() && !repeats; ++i) {
            const Key key = keyOf(nextIn.at(i));
            repeats = nextPos.contains(key);
            nextPos.insert(key, i);
        }
        if (repeats) {
            next.clear();
            next.reserve(nextIn.size());
            nextPos.clear();
            for (const Row& row : nextIn) {
                const Key key = keyOf(row);
                if (nextPos.contains(key)) continue;
                nextPos.insert(key, int(next.size()));
                next.append(row);
            }
        }

        if (_rows.isEmpty()) {
            if (!next.isEmpty()) {
                beginInsertRows(QModelIndex(), 0, int(next.size()) - 1);
                _rows = next;
                endInsertRows();
            }
            return;
        }

        _removeMissing(nextPos);

        // Keys now held (by their position before the moves), and which of them move: those
        // outside the longest run that already stands in the new order.
        QHash<Key, int> curPos;
        curPos.reserve(_rows.size());
        for (int i = 0; i < _rows.size(); ++i) curPos.insert(keyOf(_rows.at(i)), i);
        QList<bool> moving = _movers(next, curPos);
        const auto isMover = [&](const Key& key) {
            const auto found = curPos.constFind(key);
            return found != curPos.constEnd() && moving.at(found.value());
        };
        const auto held = [&](const Key& key) { return curPos.contains(key); };

        for (int i = 0; i < next.size(); ++i) {
            const Key key = keyOf(next.at(i));
            for (;;) {
                if (i < _rows.size() && keyOf(_rows.at(i)) == key) {
                    _update(i, next.at(i));
                    break;
                }
                // A row that belongs further down goes straight to its place.
                if (i < _rows.size() && isMover(keyOf(_rows.at(i)))) {
                    const Key mover = keyOf(_rows.at(i));
                    moving[curPos.value(mover)] = false;
                    const int target = nextPos.value(mover);
                    const int after = target > 0 ? _find(keyOf(next.at(target - 1)), i + 1) : -1;
                    if (after > i) {
                        beginMoveRows(QModelIndex(), i, i, QModelIndex(), after + 1);
                        _moveRow(i, after);
                        endMoveRows();
                        continue;
                    }
                }
                if (held(key)) {
                    const int from = _find(key, i + 1);
                    beginMoveRows(QModelIndex(), from, from, QModelIndex(), i);
                    _moveRow(from, i);
                    endMoveRows();
                    moving[curPos.value(key)] = false;
                    _update(i, next.at(i));
                    break;
                }
                // New rows: the whole run of new keys goes in at once.
                int end = i;
                while (end + 1 < next.size() && !held(keyOf(next.at(end + 1)))) ++end;
                beginInsertRows(QModelIndex(), i, end);
                for (int j = i; j <= end; ++j) _rows.insert(j, next.at(j));
                endInsertRows();
                i = end;
                break;
            }
        }
    }

private:
    void _removeMissing(const QHash<Key, int>& nextPos) {
        for (int i = int(_rows.size()) - 1; i >= 0; --i) {
            if (nextPos.contains(keyOf(_rows.at(i)))) continue;
            int first = i;
            while (first > 0 && !nextPos.contains(keyOf(_rows.at(first - 1)))) --first;
            beginRemoveRows(QModelIndex(), first, i);
            _rows.remove(first, i - first + 1);
            endRemoveRows();
            i = first;
        }
    }

    // By current position: whether the row is outside the longest run of held rows that already
    // stand in the new order.
    QList<bool> _movers(const QList<Row>& next, const QHash<Key, int>& curPos) const {
        QList<int> seq;
        seq.reserve(next.size());
        for (const Row& row : next) {
            const auto found = curPos.constFind(keyOf(row));
            if (found != curPos.constEnd()) seq.append(found.value());
        }
        // Longest increasing subsequence of current positions (patience sorting).
        QList<int> tailIdx;
        QList<int> prev(seq.size(), -1);
        for (int k = 0; k < seq.size(); ++k) {
            const auto it = std::lower_bound(tailIdx.begin(), tailIdx.end(), seq.at(k),
                                             [&](int idx, int value) { return seq.at(idx) < value; });
            const int pos = int(it - tailIdx.begin());
            if (pos > 0) prev[k] = tailIdx.at(pos - 1);
            if (pos == tailIdx.size())
                tailIdx.append(k);
            else
                tailIdx[pos] = k;
        }
        QList<bool> movers(_rows.size(), true);
        for (int k = tailIdx.isEmpty() ? -1 : tailIdx.last(); k >= 0; k = prev.at(k)) movers[seq.at(k)] = false;
        return movers;
    }

    // One row to another place, the rows between shifted by one: a move each (rows can be large,
    // and a rotation by swaps costs three).
    void _moveRow(int from, int to) {
        if (from == to) return;
        const auto at = _rows.begin();
        Row moving = std::move(at[from]);
        if (from < to)
            std::move(at + from + 1, at + to + 1, at + from);
        else
            std::move_backward(at + to, at + from, at + from + 1);
        at[to] = std::move(moving);
    }

    int _find(const Key& key, int from) const {
        for (int j = from; j < _rows.size(); ++j)
            if (keyOf(_rows.at(j)) == key) return j;
        return -1;
    }

    void _update(int i, const Row& row) {
        if (_rows.at(i) == row) return;
        const QList<int> roles = changedRoles(_rows.at(i), row);
        _rows[i] = row;
        const QModelIndex at = index(i);
        emit dataChanged(at, at, roles);
    }

    QList<Row> _rows;
};
