#pragma once

#include <QSet>
#include <QString>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>

class DatabaseCore;
class SqlConnection;

// The shared part of one watched query, run by the database's thread. Internal to the SQLite
// layer; users hold a LiveQuery.
class LiveQueryEntry {
public:
    virtual ~LiveQueryEntry() = default;

    // Runs the query; delivers the result when it is the first or differs from the last one
    // delivered, or delivers the error. Called on the database's thread only.
    virtual void run(SqlConnection& connection) = 0;
    // Delivers a failure that kept the query from running (the file could not be opened).
    virtual void fail(std::exception_ptr failure) = 0;

    // Tables whose writes make the query run again: the ones given to watch() plus the ones
    // its statements read on the last run.
    QSet<QString> explicitTables;
    QSet<QString> tables;
    std::atomic<bool> alive{true};
    // Held while a result is posted to the context and while the watch ends, so nothing is
    // posted to a context after its LiveQuery was destroyed.
    std::mutex postMutex;
    std::atomic<int> deliveries{0};
};

// A watched query. It delivers its first result on the event loop of its context object and
// then again after writes through the same Database that touch a table it reads, but only when
// the result changed. Re-runs are coalesced: a burst of writes makes one re-run, and re-runs
// of a busy handle happen at most once per live-query interval (Database::Options).
//
// The watch ends when this object is destroyed; destroy it on the context's thread and before
// the context object. A result already on its way is then dropped.
class LiveQuery {
public:
    LiveQuery(std::shared_ptr<LiveQueryEntry> entry, std::weak_ptr<DatabaseCore> core);
    ~LiveQuery();
    LiveQuery(const LiveQuery&) = delete;
    LiveQuery& operator=(const LiveQuery&) = delete;

    // How often the query delivered a result.
    int deliveryCount() const { return _entry->deliveries.load(); }

private:
    std::shared_ptr<LiveQueryEntry> _entry;
    std::weak_ptr<DatabaseCore> _core;
};
