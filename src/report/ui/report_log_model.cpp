/*
 * Serves a text as list rows by storing it once with the offset of each line start. `setText`
 * rebuilds the offsets inside a model reset, and `data` cuts a row out between two neighbouring
 * offsets.
 */
#include "report/ui/report_log_model.h"

ReportLogModel::ReportLogModel(QObject* parent) : QAbstractListModel(parent) {}

void ReportLogModel::setText(const QString& text) {
    beginResetModel();
    _text = text;
    _starts.clear();
    if (!_text.isEmpty()) {
        _starts.append(0);
        // A newline at the very end opens no extra row: "a\nb\n" gives the starts 0 and 2.
        for (qsizetype i = 0; i < _text.size(); ++i)
            if (_text.at(i) == QLatin1Char('\n') && i + 1 < _text.size()) _starts.append(i + 1);
    }
    endResetModel();
}

int ReportLogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_starts.size()); }

QVariant ReportLogModel::data(const QModelIndex& index, int role) const {
    if (role != TextRole && role != Qt::DisplayRole) return {};
    if (!index.isValid() || index.row() < 0 || index.row() >= _starts.size()) return {};
    const qsizetype start = _starts.at(index.row());
    qsizetype end = index.row() + 1 < _starts.size() ? _starts.at(index.row() + 1) - 1 : _text.size();
    // Takes effect only on the last row, since earlier rows already end before their newline. For
    // "ab\r\n" the end moves from 4 to 3, then 2, leaving "ab".
    if (end > start && _text.at(end - 1) == QLatin1Char('\n')) --end;
    if (end > start && _text.at(end - 1) == QLatin1Char('\r')) --end;
    return _text.mid(start, end - start);
}
