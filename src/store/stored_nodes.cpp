#include "store/stored_nodes.h"

#include "store/app_database.h"
#include "store/live_sources.h"
#include "store/queries/node_queries.h"
#include "store/sql/date_time_text.h"
#include "store/sql/live_query.h"
#include "store/sql/sql_connection.h"
#include "store/tables/nodes_table.h"
#include "store/tables/row_ops.h"
#include "store/tables/sql_statement.h"
#include "store/tables/sql_value.h"

#include <QHash>
#include <QThreadPool>

#include <utility>
#include <vector>

#include <type_traits>

namespace {

// One column of a node as the table reads it, except that a time is read straight as its
// instant in UTC.
template <class T>
void readField(const QVariant& value, T& out, const QString& column) {
    if constexpr (std::is_same_v<T, std::optional<QDateTime>>) {
        if (value.isValid())
            out = DateTimeText::readUtc(value.toString());
        else
            out.reset();
    } else {
        static_assert(!std::is_same_v<T, QDateTime>, "a node's times are optional");
        sqlvalue::fromSql(value, out, column);
    }
}

// The stored nodes in the list's order, as the table reads them, except that the times are
// instants in UTC: stored times read as local date-times convert to instants slowly (the zone is
// looked up on every comparison), and converting them afterwards costs as much again.
// Read as SQLite steps to them: thousands of rows held as values first would leave their arrays
// freed between the texts the nodes keep, memory the process holds on to; `expected` (the size of
// the reading before) makes room for the nodes at once.
QList<Node> readNodesOn(SqlConnection& connection, qsizetype expected) {
    const SqlExpr select =
        sqlstatement::select(NodesTable::name(), NodeQueries::listed(true), NodeQueries::listOrder());
    return rowops::readRows<Node>(
        connection, select.sql, select.params,
        [](const QVariant& value, auto& field, const QString& column) { readField(value, field, column); }, expected);
}

}  // namespace

StoredNodes::StoredNodes(LiveSources& sources, FirstReading first, QObject* parent)
    : QObject(parent), _sources(sources), _held(first == FirstReading::held) {
    connect(&_sources, &LiveSources::databaseChanged, this, &StoredNodes::_bind);
    _bind();
}

StoredNodes::~StoredNodes() = default;

void StoredNodes::read() {
    if (!_held) return;
    _held = false;
    _bind();
}

void StoredNodes::_bind() {
    // Held back: the database switched to is read once the reading is let go.
    if (_held) return;
    _watch.reset();
    // The list delivered last, kept on the database's thread: a node that reads back unchanged is
    // delivered as that same value, so its texts and keys are shared with the rows the followers
    // hold. What changed against it is found here, off the UI thread.
    auto delivered = std::make_shared<std::optional<QList<Node>>>();
    _watch = _sources.database().watch(
        {NodesTable::name()},
        [delivered](SqlConnection& c) {
            Reading reading;
            reading.rows = readNodesOn(c, delivered->has_value() ? (*delivered)->size() : 0);
            reading.whole = !delivered->has_value();
            if (reading.whole) {
                reading.changed = reading.rows;
                *delivered = reading.rows;
                return reading;
            }
            const QList<Node>& before = **delivered;
            QHash<qint64, qsizetype> at;
            at.reserve(before.size());
            for (qsizetype i = 0; i < before.size(); ++i) at.insert(before.at(i).num, i);
            std::vector<bool> kept(size_t(before.size()), false);
            for (Node& node : reading.rows) {
                const auto found = at.constFind(node.num);
                if (found == at.constEnd()) {
                    reading.changed.append(node);
                    continue;
                }
                kept[size_t(*found)] = true;
                if (before.at(*found) == node)
                    node = before.at(*found);
                else
                    reading.changed.append(node);
            }
            for (qsizetype i = 0; i < before.size(); ++i)
                if (!kept[size_t(i)]) reading.removed.append(before.at(i).num);
            *delivered = reading.rows;
            return reading;
        },
        this,
        [this](const Reading& reading) {
            if (reading.whole || !_rows) {
                // Sized once for all the nodes: not grown and rehashed step by step.
                QHash<quint32, Node> byNum;
                byNum.reserve(reading.rows.size());
                for (const Node& node : reading.rows) byNum.insert(quint32(node.num), node);
                _byNum = std::move(byNum);
            } else {
                for (qint64 num : reading.removed) _byNum.remove(quint32(num));
                for (const Node& node : reading.changed) _byNum.insert(quint32(node.num), node);
            }
            if (std::optional<QList<Node>> before = std::exchange(_rows, reading.rows)) letGo(std::move(*before));
            _whole = reading.whole;
            letGo(std::exchange(_changed, reading.changed));
            _removed = reading.removed;
            _failure = nullptr;
            emit rowsChanged();
        },
        [this](std::exception_ptr failure) {
            _failure = failure;
            emit readFailed(failure);
        });
}

void StoredNodes::letGo(QList<Node>&& nodes) {
    QList<Node> held = std::move(nodes);
    // Small lists cost little to free, and a shared one is freed by its last holder.
    if (held.size() < 1000 || !held.isDetached()) return;
    QThreadPool::globalInstance()->start([held = std::move(held)]() mutable { held = QList<Node>(); });
}

std::optional<Node> StoredNodes::node(quint32 nodeNum) const {
    const auto found = _byNum.constFind(nodeNum);
    return found == _byNum.constEnd() ? std::nullopt : std::optional<Node>(*found);
}
