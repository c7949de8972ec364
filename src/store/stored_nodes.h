#pragma once

#include "store/tables/node.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <exception>
#include <memory>
#include <optional>

class LiveQuery;
class LiveSources;
class SqlConnection;

// Every stored node of the active node database (those known only from the mirror service too),
// read once for all who follow them: favourites first, then the most recently heard. The times
// are in UTC (the same instants as stored): the lists compare and sort them thousands of times.
// A node that reads back unchanged after a change of the table keeps the texts and keys of its
// earlier reading, so a refresh does not hold every row twice. Read again after every change of
// the table and every switch of the database; the last reading stays until the next arrives.
//
// Each reading also tells what changed since the reading before it, found on the database's
// thread: the nodes new or changed and the numbers of the nodes gone. A follower keeps its own
// state up to date from those alone; after the first reading of a database it starts afresh.
//
// The first reading may be held back (the program's start holds it, so that its first frame does
// not wait for thousands of nodes its first page may not show): nothing is read, whatever changes,
// until read() is called.
class StoredNodes : public QObject {
    Q_OBJECT

public:
    enum class FirstReading { now, held };

    explicit StoredNodes(LiveSources& sources, FirstReading first = FirstReading::now, QObject* parent = nullptr);
    ~StoredNodes() override;

    // Starts the reading held back; nothing when the rows are read already.
    void read();
    bool held() const { return _held; }

    // None before the first reading arrived.
    const std::optional<QList<Node>>& rows() const { return _rows; }
    // The same nodes by number, kept up to date from what each reading changed: the one index
    // every screen looks nodes up in (empty before the first reading).
    const QHash<quint32, Node>& byNum() const { return _byNum; }
    std::optional<Node> node(quint32 nodeNum) const;
    // Whether the last reading was the first of its database: a follower takes all its rows.
    bool wholeReading() const { return _whole; }
    // The nodes of the last reading that the reading before it did not have or had with other
    // values, in the reading's order; every node after a whole reading.
    const QList<Node>& changedRows() const { return _changed; }
    // The numbers of the nodes the reading before the last had and the last has not.
    const QList<qint64>& removedNums() const { return _removed; }
    // Lets go of a list of nodes. The last holder of a list of thousands of nodes (a whole reading)
    // hands it to a worker thread, which frees it: the UI thread does not spend a frame on that.
    static void letGo(QList<Node>&& nodes);
    // Why the last reading failed; null while the last reading succeeded (or none came yet). A
    // follower made after a failure starts from it as those made before heard it.
    std::exception_ptr failure() const { return _failure; }

signals:
    // A new reading arrived.
    void rowsChanged();
    // A reading failed; the rows stay as they were.
    void readFailed(std::exception_ptr failure);

private:
    // One reading and what changed since the one before it; two readings of the same rows are
    // the same (the watch delivers only a reading that differs from the last).
    struct Reading {
        QList<Node> rows;
        bool whole = false;
        QList<Node> changed;
        QList<qint64> removed;
        bool operator==(const Reading& other) const { return rows == other.rows; }
    };

    struct Follow;
    // A reading on the database's thread: the first whole, then each against the one before it.
    static Reading _readOn(SqlConnection& connection, Follow& follow);

    void _bind();

    LiveSources& _sources;
    bool _held = false;
    std::unique_ptr<LiveQuery> _watch;
    std::optional<QList<Node>> _rows;
    QHash<quint32, Node> _byNum;
    bool _whole = true;
    QList<Node> _changed;
    QList<qint64> _removed;
    std::exception_ptr _failure;
};
