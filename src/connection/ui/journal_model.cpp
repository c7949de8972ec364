#include "connection/ui/journal_model.h"

#include "connection/ui/connection_context.h"
#include "core/radio/journal.h"

#include <QClipboard>
#include <QGuiApplication>

JournalModel::JournalModel(ConnectionContext* context, QObject* parent)
    : QAbstractListModel(parent), ContextLink(context) {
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
    connect(_journal, &Journal::lastLineChanged, this, &JournalModel::_lastLineChanged);
    _sync();
}

bool JournalModel::_shows(const JournalLine& line) const { return !_nodeOnly || line.kind() == JournalKind::node; }

void JournalModel::setNodeOnly(bool on) {
    if (on == _nodeOnly) return;
    _nodeOnly = on;
    // A different filter is a different list.
    beginResetModel();
    _shown.clear();
    for (const JournalLine& line : _all)
        if (_shows(line)) _shown.append(line);
    endResetModel();
    emit nodeOnlyChanged();
    emit countChanged();
}

// The journal only ever appends lines at the end, drops its oldest ones and clears: find how many
// of the lines held were dropped and which are new, and apply that to the rows.
void JournalModel::_sync() {
    const QList<JournalLine> next = _journal ? _journal->lines() : QList<JournalLine>();
    qsizetype kept = 0;
    if (!_all.isEmpty() && !next.isEmpty()) {
        // The newest line held, found from the end of the new list.
        const JournalLine& last = _all.last();
        for (qsizetype i = next.size() - 1; i >= 0; --i)
            if (next.at(i) == last) {
                kept = i + 1;
                break;
            }
        // What stays must be the end of what was held.
        if (kept > _all.size() || next.at(0) != _all.at(_all.size() - kept)) kept = 0;
    }
    const qsizetype dropped = _all.size() - kept;
    // Rows to remove from the front: the dropped lines that were shown.
    qsizetype droppedShown = 0;
    for (qsizetype i = 0; i < dropped; ++i)
        if (_shows(_all.at(i))) ++droppedShown;
    if (droppedShown > 0) {
        beginRemoveRows(QModelIndex(), 0, int(droppedShown) - 1);
        _shown.remove(0, droppedShown);
        endRemoveRows();
    }
    QList<JournalLine> added;
    for (qsizetype i = kept; i < next.size(); ++i)
        if (_shows(next.at(i))) added.append(next.at(i));
    if (!added.isEmpty()) {
        beginInsertRows(QModelIndex(), int(_shown.size()), int(_shown.size() + added.size()) - 1);
        _shown.append(added);
        endInsertRows();
    }
    _all = next;
    if (droppedShown > 0 || !added.isEmpty()) emit countChanged();
}

void JournalModel::_lastLineChanged() {
    const QList<JournalLine> next = _journal ? _journal->lines() : QList<JournalLine>();
    if (next.isEmpty() || _all.size() != next.size()) {
        _sync();
        return;
    }
    const bool shown = _shows(_all.last());
    _all.last() = next.last();
    if (!shown || _shown.isEmpty()) return;
    _shown.last() = next.last();
    const QModelIndex row = index(int(_shown.size()) - 1);
    emit dataChanged(row, row, {TextRole, Qt::DisplayRole});
}

int JournalModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_shown.size()); }

QVariant JournalModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= _shown.size()) return {};
    const JournalLine& line = _shown.at(index.row());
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
        for (const JournalLine& line : _journal->lines()) texts.append(lineText(line));
    return texts.join(QLatin1Char('\n'));
}

void JournalModel::copyAll() const {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(copyText());
}

void JournalModel::clear() {
    if (_journal) _journal->clear();
}
