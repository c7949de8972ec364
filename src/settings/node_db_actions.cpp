/*
 * Lists the node databases for the screen and runs export, import and deletion on them. The work
 * itself is done by the store and returned as futures; this code supplies the active node and
 * database from the live sources. The list reloads when the live database changes and after a
 * successful import or deletion. Both classes keep references to the sources and the store, which
 * must outlive them.
 */
#include "settings/node_db_actions.h"

#include "core/proto/node_id.h"
#include "store/live_sources.h"

#include <QPointer>

NodeDbListModel::NodeDbListModel(LiveSources& sources, NodeDbStore& store, QObject* parent)
    : KeyedListModel(parent), _sources(sources), _store(store) {
    connect(&_sources, &LiveSources::databaseChanged, this, &NodeDbListModel::refresh);
    refresh();
}

void NodeDbListModel::refresh() {
    // Numbers each request so that overlapping ones cannot overwrite newer data: if a second
    // refresh starts before the first answers, the counter is 2 and the answer carrying 1 is
    // dropped.
    const int generation = ++_generation;
    _store.list(_sources.activeNodeNum(), _sources.database())
        .then(this,
              [this, generation](const QList<NodeDbEntry>& entries) {
                  if (generation != _generation) return;
                  applyRows(entries);
                  _error.clear();
                  _ready = true;
                  emit readyChanged();
              })
        .onFailed(this, [this, generation](const std::exception& error) {
            if (generation != _generation) return;
            // A failure leaves the previous rows and the ready flag untouched; the signal is
            // emitted so that the new error text is noticed.
            _error = QString::fromUtf8(error.what());
            emit readyChanged();
        });
}

QVariant NodeDbListModel::data(const QModelIndex& index, int role) const {
    if (!hasRow(index)) return {};
    const NodeDbEntry& e = rowAt(index.row());
    switch (role) {
        case NumRole:
            return qlonglong(e.num);
        case Qt::DisplayRole:
        case NameRole:
            return e.name;
        case BytesRole:
            return qlonglong(e.bytes);
        case ActiveRole:
            return e.active;
        default:
            return {};
    }
}

QHash<int, QByteArray> NodeDbListModel::roleNames() const {
    return {{NumRole, "num"}, {NameRole, "name"}, {BytesRole, "bytes"}, {ActiveRole, "active"}};
}

NodeDbActions::NodeDbActions(LiveSources& sources, NodeDbStore& store, QObject* parent)
    : QObject(parent), _sources(sources), _store(store) {
    _list = new NodeDbListModel(sources, store, this);
}

QFuture<QByteArray> NodeDbActions::exportApp() { return _store.exportApp(); }

QFuture<int> NodeDbActions::importApp(const QByteArray& bytes) { return _store.importApp(bytes); }

QFuture<QByteArray> NodeDbActions::exportDb(quint32 nodeNum) {
    return _store.exportDb(nodeNum, _sources.activeNodeNum(), _sources.database());
}

QFuture<std::optional<quint32>> NodeDbActions::importDb(const QByteArray& bytes, NodeDbStore::Question question) {
    // The active node is read when the store asks: a radio may report itself while the question
    // is open.
    QPointer<LiveSources> sources(&_sources);
    // The guarded pointer lets the store call this even after the sources are gone, in which case
    // it gets 0.
    auto activeNum = [sources]() -> quint32 { return sources ? sources->activeNodeNum() : 0; };
    return _store.importDb(bytes, activeNum, std::move(question))
        .then(this, [this](const std::optional<quint32>& imported) {
            // Runs for each import that did not fail, even one that returns no node number. A
            // failure skips this step and reaches the caller through the returned future.
            _list->refresh();
            return imported;
        });
}

QFuture<void> NodeDbActions::deleteDb(quint32 nodeNum) {
    // The list is reloaded before the returned future finishes its step, though the new rows
    // arrive later, when the store answers.
    return _store.deleteDb(nodeNum, _sources.activeNodeNum()).then(this, [this] { _list->refresh(); });
}

QString nodeDbExportName(std::optional<quint32> nodeNum, const QDateTime& time) {
    // No number means the whole application's data, and 0 is named "mirror" instead of being
    // formatted as a node id.
    const QString subject = !nodeNum        ? QStringLiteral("app")
                            : *nodeNum == 0 ? QStringLiteral("mirror")
                                            : nodeIdString(*nodeNum);
    const QDate date = time.toLocalTime().date();
    // Month and day are padded to two digits, so March 5 gives "03-05" and names with the same
    // subject sort by date.
    return QStringLiteral("tarvolt-mesh-%1-%2-%3-%4.sqlite")
        .arg(subject)
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}
