#pragma once

#include "store/tables/node.h"

#include <QList>
#include <QObject>

#include <exception>
#include <memory>
#include <optional>

class LiveQuery;
class LiveSources;

// Every stored node of the active node database (those known only from the mirror service too),
// read once for all who follow them: favourites first, then the most recently heard. The times
// are in UTC (the same instants as stored): the lists compare and sort them thousands of times.
// A node that reads back unchanged after a change of the table keeps the texts and keys of its
// earlier reading, so a refresh does not hold every row twice. Read again after every change of
// the table and every switch of the database; the last reading stays until the next arrives.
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
    // Why the last reading failed; null while the last reading succeeded (or none came yet). A
    // follower made after a failure starts from it as those made before heard it.
    std::exception_ptr failure() const { return _failure; }

signals:
    // A new reading arrived.
    void rowsChanged();
    // A reading failed; the rows stay as they were.
    void readFailed(std::exception_ptr failure);

private:
    void _bind();

    LiveSources& _sources;
    bool _held = false;
    std::unique_ptr<LiveQuery> _watch;
    std::optional<QList<Node>> _rows;
    std::exception_ptr _failure;
};
