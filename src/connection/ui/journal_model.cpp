/*
 * Presents the journal as list rows that store line numbers; a line's position in the journal is
 * its number less the number of the oldest line. Once a journal is known, _follow connects to its
 * change signal and syncs at once. A sync takes rows off the front, appends the new ones and moves
 * _seen on, while a change of filter rebuilds the rows in a reset.
 */
#include "connection/ui/journal_model.h"

#include "connection/ui/connection_context.h"
#include "core/radio/journal.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <vector>

JournalModel::JournalModel(ConnectionContext* context, QObject* parent)
    : QAbstractListModel(parent), ContextLink(context) {
    // Without a context the journal stays null and the list empty until contextSet runs.
    if (context) contextSet();
}

JournalModel::JournalModel(Journal& journal, QObject* parent)
    : QAbstractListModel(parent), ContextLink(nullptr), _journal(&journal) {
    _follow();
}

void JournalModel::contextSet() {
    _journal = &context()->journal();
    _follow();
}

void JournalModel::_follow() {
    connect(_journal, &Journal::changed, this, &JournalModel::_sync);
    _sync();
}

bool JournalModel::_shows(const JournalLine& line) const { return !_nodeOnly || line.kind() == JournalKind::node; }

void JournalModel::setNodeOnly(bool on) {
    if (on == _nodeOnly) return;
    _nodeOnly = on;
    // A different filter is a different list.
    beginResetModel();
    _shown.clear();
    if (_journal) {
        const qint64 first = _journal->firstNumber();
        for (int i = 0; i < _journal->count(); ++i)
            if (_shows(_journal->at(i))) _shown.push_back(first + i);
        // Lines the filter hid count as seen too, so the next sync looks only at lines that came
        // after this rebuild.
        _seen = first + _journal->count();
    }
    endResetModel();
    emit nodeOnlyChanged();
    emit countChanged();
}

// The journal only ever appends lines at the end, drops its oldest ones and clears: the rows of
// lines numbered below its oldest one go, the lines numbered from the last one seen on come.
void JournalModel::_sync() {
    const qint64 first = _journal ? _journal->firstNumber() : _seen;
    const qint64 end = _journal ? first + _journal->count() : _seen;
    std::size_t dropped = 0;
    while (dropped < _shown.size() && _shown[dropped] < first) ++dropped;
    if (dropped > 0) {
        beginRemoveRows(QModelIndex(), 0, int(dropped) - 1);
        _shown.erase(_shown.begin(), _shown.begin() + qsizetype(dropped));
        endRemoveRows();
    }
    std::vector<qint64> added;
    // Starts at the later of the two, as lines can come and go between two syncs: with _seen 10,
    // first 12 and end 15, numbers 12 to 14 are read at positions 0 to 2.
    for (qint64 number = std::max(_seen, first); number < end; ++number)
        if (_shows(_journal->at(int(number - first)))) added.push_back(number);
    _seen = std::max(_seen, end);
    if (!added.empty()) {
        const int from = int(_shown.size());
        beginInsertRows(QModelIndex(), from, from + int(added.size()) - 1);
        _shown.insert(_shown.end(), added.begin(), added.end());
        endInsertRows();
    }
    if (dropped > 0 || !added.empty()) emit countChanged();
}

int JournalModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_shown.size()); }

QVariant JournalModel::data(const QModelIndex& index, int role) const {
    if (!_journal || !index.isValid() || index.row() < 0 || std::size_t(index.row()) >= _shown.size()) return {};
    // A line the journal has dropped gives a negative position until _sync removes its row (number
    // 5 with first 7 gives -2), and the view then gets an empty value.
    const qint64 at = _shown[std::size_t(index.row())] - _journal->firstNumber();
    if (at < 0 || at >= _journal->count()) return {};
    const JournalLine& line = _journal->at(int(at));
    switch (role) {
        case TextRole:
        case Qt::DisplayRole:
            return lineText(line);
        case KindRole:
            return journalKindName(line.kind());
        default:
            return {};
    }
}

QHash<int, QByteArray> JournalModel::roleNames() const { return {{TextRole, "text"}, {KindRole, "kind"}}; }

QString JournalModel::lineText(const JournalLine& line) {
    return line.time().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') + line.text();
}

QString JournalModel::copyText() const {
    QStringList texts;
    if (_journal)
        for (int i = 0; i < _journal->count(); ++i) texts.append(lineText(_journal->at(i)));
    return texts.join(QLatin1Char('\n'));
}

void JournalModel::copyAll() const {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(copyText());
}

void JournalModel::clear() {
    // Touches no rows itself: they leave through _sync.
    if (_journal) _journal->clear();
}
