/*
 * Fills the list from a live query on the application's current database and serves its rows by
 * role. A databaseChanged signal replaces the query, and each result goes through applyRows of the
 * keyed base model.
 */
#include "app/recent_connections_model.h"

#include "store/app_database.h"
#include "store/live_sources.h"
#include "store/sql/live_query.h"

RecentConnectionsModel::RecentConnectionsModel(LiveSources& sources, QObject* parent)
    : KeyedListModel(parent), _sources(sources) {
    connect(&_sources, &LiveSources::databaseChanged, this, &RecentConnectionsModel::_bind);
    // The count has no state of its own: its signal is passed on from the row insertions and
    // removals of the base model.
    connect(this, &QAbstractItemModel::rowsInserted, this, &RecentConnectionsModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &RecentConnectionsModel::countChanged);
    _bind();
}

RecentConnectionsModel::~RecentConnectionsModel() = default;

void RecentConnectionsModel::_bind() {
    // The old watch is destroyed before its successor is made, so the two never exist together.
    _watch.reset();
    _watch = _sources.database().watchRecent(this, [this](const QList<RecentConnection>& rows) {
        applyRows(rows);
        // Raised after the rows are applied, so a listener finds them in place. It stays true when
        // the database changes later.
        if (!_ready) {
            _ready = true;
            emit readyChanged();
        }
    });
}

QVariant RecentConnectionsModel::data(const QModelIndex& index, int role) const {
    if (!hasRow(index)) return {};
    const RecentConnection& r = rowAt(index.row());
    switch (role) {
        case KindRole:
            return r.kind;
        case AddressRole:
            return r.address;
        case Qt::DisplayRole:
        case NameRole:
            return r.name;
        case NodeNumRole:
            // A missing node number becomes an invalid QVariant, which a view can tell from the
            // number 0.
            return r.nodeNum ? QVariant(qlonglong(*r.nodeNum)) : QVariant();
        case LastUsedRole:
            return r.lastUsed;
        default:
            return {};
    }
}

QHash<int, QByteArray> RecentConnectionsModel::roleNames() const {
    return {{KindRole, "kind"},
            {AddressRole, "address"},
            {NameRole, "name"},
            {NodeNumRole, "nodeNum"},
            {LastUsedRole, "lastUsed"}};
}
