#pragma once

#include "connection/ui/journal_model.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

// The lines the user selected in the journal's list: one run of whole rows from the row where the
// selection began (the anchor) to the row it was carried to (the current row), in either
// direction. A press selects its row (with Shift it carries the selection there), a drag carries
// it to the row under the pointer, the arrow keys move the current row (with Shift they carry the
// selection along), and "select all" takes every row. The run follows the model's row changes:
// rows dropped at the front or inserted before it move it, a row of it dropped goes out of it,
// and a new list (another filter, a cleared journal) ends it. Copying gives the run's lines,
// oldest first, joined by "\n".
class JournalSelection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(JournalModel* model READ model WRITE setModel NOTIFY modelChanged)
    // −1 while nothing is selected.
    Q_PROPERTY(int anchorRow READ anchorRow NOTIFY selectionChanged)
    Q_PROPERTY(int currentRow READ currentRow NOTIFY selectionChanged)
    // The run's first and last row, −1 while nothing is selected.
    Q_PROPERTY(int firstRow READ firstRow NOTIFY selectionChanged)
    Q_PROPERTY(int lastRow READ lastRow NOTIFY selectionChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)

public:
    using QObject::QObject;

    JournalModel* model() const { return _model; }
    void setModel(JournalModel* model);

    int anchorRow() const { return _anchor; }
    int currentRow() const { return _current; }
    int firstRow() const { return hasSelection() ? std::min(_anchor, _current) : -1; }
    int lastRow() const { return hasSelection() ? std::max(_anchor, _current) : -1; }
    bool hasSelection() const { return _anchor >= 0 && _current >= 0; }
    Q_INVOKABLE bool isSelected(int row) const { return hasSelection() && row >= firstRow() && row <= lastRow(); }

    // A press on the row: selects it alone, or with `extend` (Shift) carries the run there.
    Q_INVOKABLE void press(int row, bool extend);
    // A drag over the row: carries the run there.
    Q_INVOKABLE void dragTo(int row);
    // Moves the current row by `step` rows (within the list); without `extend` the run is that
    // row alone. With nothing selected, a step down starts at the first row and a step up at the
    // last.
    Q_INVOKABLE void move(int step, bool extend);
    // Moves the current row to the row (Home, End), as move() does.
    Q_INVOKABLE void moveTo(int row, bool extend);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clear();

    // The selected lines, oldest first, joined by "\n"; empty with nothing selected.
    Q_INVOKABLE QString selectedText() const;
    // Puts selectedText() on the clipboard; false (and the clipboard untouched) with nothing
    // selected.
    Q_INVOKABLE bool copy() const;

signals:
    void modelChanged();
    void selectionChanged();

private:
    int _rows() const { return _model ? _model->rowCount() : 0; }
    int _clamped(int row) const;
    void _set(int anchor, int current);
    void _inserted(int first, int last);
    void _removed(int first, int last);

    QPointer<JournalModel> _model;
    int _anchor = -1;
    int _current = -1;
};
