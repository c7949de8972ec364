#include "store/stored_nodes.h"

#include "store/app_database.h"
#include "store/live_sources.h"
#include "store/queries/node_queries.h"
#include "store/sql/live_query.h"
#include "store/tables/nodes_table.h"

#include <QHash>

namespace {

// Stored times read as local date-times convert to instants slowly (the zone is looked up on every
// comparison); they are taken as UTC once, on the database's thread. They name the same instants.
void timesInUtc(Node& node) {
    for (std::optional<QDateTime>* time :
         {&node.firstHeard, &node.lastHeard, &node.mirrorPositionAt, &node.mirrorGoodAt, &node.radioGoodAt}) {
        if (*time) **time = (*time)->toUTC();
    }
}

}  // namespace

StoredNodes::StoredNodes(LiveSources& sources, QObject* parent) : QObject(parent), _sources(sources) {
    connect(&_sources, &LiveSources::databaseChanged, this, &StoredNodes::_bind);
    _bind();
}

StoredNodes::~StoredNodes() = default;

void StoredNodes::_bind() {
    _watch.reset();
    // The list delivered last, kept on the database's thread: a node that reads back unchanged is
    // delivered as that same value, so its texts and keys are shared with the rows the followers
    // hold.
    auto delivered = std::make_shared<QList<Node>>();
    _watch = _sources.database().watch(
        {NodesTable::name()},
        [delivered](SqlConnection& c) {
            QList<Node> nodes = NodeQueries::listOn(c, true);
            QHash<qint64, qsizetype> before;
            before.reserve(delivered->size());
            for (qsizetype i = 0; i < delivered->size(); ++i) before.insert(delivered->at(i).num, i);
            for (Node& node : nodes) {
                timesInUtc(node);
                const auto found = before.constFind(node.num);
                if (found != before.constEnd() && delivered->at(*found) == node) node = delivered->at(*found);
            }
            *delivered = nodes;
            return nodes;
        },
        this,
        [this](const QList<Node>& nodes) {
            _rows = nodes;
            _failure = nullptr;
            emit rowsChanged();
        },
        [this](std::exception_ptr failure) {
            _failure = failure;
            emit readFailed(failure);
        });
}
