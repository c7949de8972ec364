#pragma once

#include "connection/ui/journal_model.h"
#include "connection/ui/journal_span.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include <algorithm>
#include <compare>

// The text the user selected in the journal's list: any span from a character of one line to a
// character of another, as in a text editor. It runs from where it began (the anchor: a line and a
// column in it) to where it was carried (the cursor), in either direction; a column is a place
// between two characters of the line's text. A press puts both there (with Shift it carries the
// cursor there), a drag carries the cursor to the place under the pointer, the keys move the
// cursor by a character or by lines (with Shift the span follows), and "select all" takes every
// line. The span follows the model's row changes: lines dropped at the front or inserted before it
// move it, a part of it that was dropped leaves it (it keeps what stayed, from the start of its
// first line left), it ends when all of it went, and a new list (another filter, a cleared
// journal) ends it. Copying gives the span's text exactly: the rest of its first line, its whole
// lines between, the start of its last line, joined by "\n".
//
// Moving the span reads the text of its ends' lines only: a drag over a full list costs the same
// as over a short one.
class JournalSelection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(JournalModel* model READ model WRITE setModel NOTIFY modelChanged)
    // Where the span began and where the cursor stands; −1 before a press or a key placed them.
    Q_PROPERTY(int anchorRow READ anchorRow NOTIFY selectionChanged)
    Q_PROPERTY(int anchorColumn READ anchorColumn NOTIFY selectionChanged)
    Q_PROPERTY(int currentRow READ currentRow NOTIFY selectionChanged)
    Q_PROPERTY(int currentColumn READ currentColumn NOTIFY selectionChanged)
    // The first and last line the span touches, −1 while nothing is selected.
    Q_PROPERTY(int firstRow READ firstRow NOTIFY selectionChanged)
    Q_PROPERTY(int lastRow READ lastRow NOTIFY selectionChanged)
    // Whether at least one character (a line break counts) is selected.
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(JournalSpan span READ span NOTIFY selectionChanged)

public:
    using QObject::QObject;

    JournalModel* model() const { return _model; }
    void setModel(JournalModel* model);

    int anchorRow() const { return _anchor.row; }
    int anchorColumn() const { return _anchor.column; }
    int currentRow() const { return _current.row; }
    int currentColumn() const { return _current.column; }
    bool hasCursor() const { return _current.row >= 0; }
    bool hasSelection() const { return hasCursor() && !(_anchor == _current); }
    int firstRow() const { return hasSelection() ? std::min(_anchor, _current).row : -1; }
    int lastRow() const { return hasSelection() ? std::max(_anchor, _current).row : -1; }
    JournalSpan span() const;
    // Whether the place lies within the span (its ends included).
    Q_INVOKABLE bool contains(int row, int column) const;

    // A press at a place of a line: puts the anchor and the cursor there, or with `extend`
    // (Shift) carries the cursor there. Places past a line's end stand at its end.
    Q_INVOKABLE void press(int row, int column, bool extend);
    // A drag over a place: carries the cursor there.
    Q_INVOKABLE void dragTo(int row, int column);
    // Moves the cursor by characters (Left, Right; over a line's end to the next line), or by
    // lines keeping its column where the line is long enough (Up, Down, Page Up, Page Down), or to
    // the start or the end of the list (Home, End). Without `extend` nothing is selected after;
    // with it the span follows the cursor. With no cursor yet, a move forward starts at the start
    // of the list and a move back at its end.
    Q_INVOKABLE void moveBy(int characters, bool extend);
    Q_INVOKABLE void moveLines(int lines, bool extend);
    Q_INVOKABLE void moveToStart(bool extend);
    Q_INVOKABLE void moveToEnd(bool extend);
    Q_INVOKABLE void selectAll();
    // Nothing selected, the cursor kept where it stands (Esc).
    Q_INVOKABLE void collapse();
    // No span and no cursor.
    Q_INVOKABLE void clear();

    // The span's text, empty with nothing selected.
    Q_INVOKABLE QString selectedText() const;
    // Puts selectedText() on the clipboard; false (and the clipboard untouched) with nothing
    // selected.
    Q_INVOKABLE bool copy() const;

signals:
    void modelChanged();
    void selectionChanged();

private:
    struct Place {
        int row = -1;
        int column = -1;
        auto operator<=>(const Place&) const = default;
    };

    int _rows() const { return _model ? _model->rowCount() : 0; }
    QString _text(int row) const;
    int _length(int row) const { return int(_text(row).size()); }
    // The place on a line of the list and within its text, the nearest one to it.
    Place _clamped(int row, int column) const;
    Place _start() const { return _rows() > 0 ? Place{0, 0} : Place{}; }
    Place _end() const;
    // The cursor moved to `to`: the anchor with it, or kept with `extend`.
    void _moveTo(Place to, bool extend);
    void _set(Place anchor, Place current);
    void _inserted(int first, int last);
    void _removed(int first, int last);

    QPointer<JournalModel> _model;
    Place _anchor;
    Place _current;
};
