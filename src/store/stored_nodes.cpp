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

#include <algorithm>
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

// The list's order made total: nodes alike in it follow by number, as SQLite lists them when it
// sorts the rows it scans in the order of their numbers. A reading of all the nodes and one of
// their numbers alone put them in one order.
QString readingOrder() { return NodeQueries::listOrder() + QStringLiteral(", \"num\""); }

// The stored nodes in the list's order (those of `nums` alone when given), as the table reads
// them, except that the times are instants in UTC: stored times read as local date-times convert
// to instants slowly (the zone is looked up on every comparison), and converting them afterwards
// costs as much again.
// Read as SQLite steps to them: thousands of rows held as values first would leave their arrays
// freed between the texts the nodes keep, memory the process holds on to; `expected` (the size of
// the reading before) makes room for the nodes at once.
QList<Node> readNodesOn(SqlConnection& connection, qsizetype expected, const QList<qint64>* nums = nullptr) {
    SqlExpr where = NodeQueries::listed(true);
    if (nums) {
        // One statement for any count of numbers: they go in as one JSON array.
        QByteArray list = "[";
        for (qint64 num : *nums) list += QByteArray::number(num) + ',';
        if (list.size() > 1) list.chop(1);
        list += ']';
        const QString among = QStringLiteral("\"num\" IN (SELECT value FROM json_each(?))");
        where = where.isEmpty() ? SqlExpr(among, {QString::fromLatin1(list)})
                                : SqlExpr(QStringLiteral("(%1) AND %2").arg(where.sql, among),
                                          where.params + QVariantList{QString::fromLatin1(list)});
    }
    const SqlExpr select = sqlstatement::select(NodesTable::name(), where, readingOrder());
    return rowops::readRows<Node>(
        connection, select.sql, select.params,
        [](const QVariant& value, auto& field, const QString& column) { readField(value, field, column); }, expected);
}

// The numbers of the stored nodes in the list's order.
QList<qint64> readNumsOn(SqlConnection& connection, qsizetype expected) {
    const SqlExpr listed = NodeQueries::listed(true);
    QString sql = QStringLiteral("SELECT \"num\" FROM \"%1\"").arg(NodesTable::name());
    if (!listed.isEmpty()) sql += QStringLiteral(" WHERE ") + listed.sql;
    sql += QStringLiteral(" ORDER BY ") + readingOrder();
    QList<qint64> nums;
    nums.reserve(expected);
    connection.forEachRow(sql, listed.params, [&](const SqlRow& row) { nums.append(row.valueAt(0).toLongLong()); });
    return nums;
}

}  // namespace

// What the database's thread keeps between readings of one database.
struct StoredNodes::Follow {
    // The list delivered last: a node that reads back unchanged is delivered as that same value,
    // so its texts and keys are shared with the rows the followers hold.
    std::optional<QList<Node>> delivered;
    // The numbers of the nodes the connection that notes them wrote since the last reading (a
    // node's number is its rowid).
    std::shared_ptr<QSet<qint64>> written;
};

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
    // What changed against the reading before is found on the database's thread, off the UI
    // thread.
    auto follow = std::make_shared<Follow>();
    _watch = _sources.database().watch(
        {NodesTable::name()}, [follow](SqlConnection& c) { return _readOn(c, *follow); }, this,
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

StoredNodes::Reading StoredNodes::_readOn(SqlConnection& connection, Follow& follow) {
    Reading reading;
    if (!follow.delivered) {
        reading.rows = readNodesOn(connection, 0);
        reading.whole = true;
        reading.changed = reading.rows;
        follow.delivered = reading.rows;
        follow.written = connection.followWrittenRows(NodesTable::name());
        return reading;
    }
    const QList<Node>& before = *follow.delivered;
    QHash<qint64, qsizetype> at;
    at.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) at.insert(before.at(i).num, i);
    std::vector<bool> kept(size_t(before.size()), false);

    // Only the nodes written since the reading before and those new to it are read; the others
    // are as that reading had them, in the places the numbers of all the nodes give. Writes made
    // through another connection than the one noted are not known: then every node is read.
    bool noted = follow.written && connection.followsWrittenRows(follow.written);
    QList<qint64> nums;
    QHash<qint64, Node> fresh;
    if (noted) {
        nums = readNumsOn(connection, before.size());
        const QSet<qint64>& written = *follow.written;
        QList<qint64> wanted;
        for (qint64 num : nums)
            if (written.contains(num) || !at.contains(num)) wanted.append(num);
        fresh.reserve(wanted.size());
        if (!wanted.isEmpty())
            for (Node& node : readNodesOn(connection, wanted.size(), &wanted)) fresh.insert(node.num, std::move(node));
        noted = fresh.size() == wanted.size();
    }
    if (noted) {
        reading.rows.reserve(nums.size());
        for (qint64 num : nums) {
            const auto found = at.constFind(num);
            if (found != at.constEnd()) kept[size_t(*found)] = true;
            const auto read = fresh.constFind(num);
            if (read == fresh.constEnd()) {
                reading.rows.append(before.at(*found));
            } else if (found != at.constEnd() && before.at(*found) == *read) {
                reading.rows.append(before.at(*found));
            } else {
                reading.rows.append(*read);
                reading.changed.append(*read);
            }
        }
        // Every node stands where it stood: the reading is the one before, shared.
        if (reading.changed.isEmpty() && nums.size() == before.size() &&
            std::all_of(kept.begin(), kept.end(), [](bool k) { return k; }) &&
            std::equal(nums.begin(), nums.end(), before.begin(),
                       [](qint64 num, const Node& node) { return num == node.num; }))
            reading.rows = before;
    } else {
        reading.rows = readNodesOn(connection, before.size());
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
        follow.written = connection.followWrittenRows(NodesTable::name());
    }
    for (qsizetype i = 0; i < before.size(); ++i)
        if (!kept[size_t(i)]) reading.removed.append(before.at(i).num);
    follow.written->clear();
    follow.delivered = reading.rows;
    return reading;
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
