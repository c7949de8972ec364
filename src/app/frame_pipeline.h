#pragma once

#include "core/proto/messages.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <exception>
#include <functional>
#include <optional>

class AppDatabase;

// Carries every frame the radio session publishes into the active node database, strictly one
// frame at a time in arrival order: frames that arrive while one is handled wait, and none is
// dropped. A frame with the radio's own node information first switches the node database to
// that node and waits for the switch; then the frame goes to the database that is active at
// that moment. A frame whose switch or handling fails is reported and the next frame is taken.
//
// Writes of frames that wait back to back (a node-database download) are grouped: while more
// frames wait behind the current one, their writes share one transaction of the database, held
// open until the queue runs dry, `maxGroup` frames were handled or a database switch comes; each
// frame's own writes are a savepoint inside it, so one failing frame loses nothing of the others.
class FramePipeline : public QObject {
    Q_OBJECT

public:
    // Makes the node database of `nodeNum` the active one; completes when it is.
    using SwitchNodeDb = std::function<QFuture<void>(quint32 nodeNum)>;
    // The node database active now.
    using CurrentDatabase = std::function<AppDatabase&()>;
    // Stores one frame in `db`; completes when every write is done, fails with the first error.
    using Route = std::function<QFuture<void>(AppDatabase& db, const durazodaze::FromRadio& frame)>;
    // A frame that failed (its text and the frame), or grouped writes that could not be committed
    // (the text, no frame).
    using FailureSink = std::function<void(const QString& error, const std::optional<durazodaze::FromRadio>& frame)>;

    struct Options {
        SwitchNodeDb switchNodeDb;
        CurrentDatabase database;
        Route route;
        FailureSink onFailure;
        // Most frames whose writes share one commit; 1 commits every frame on its own.
        int maxGroup = 200;
    };

    explicit FramePipeline(Options options, QObject* parent = nullptr);
    ~FramePipeline() override;

    // Queues a frame; it is taken on a later turn of the event loop.
    void push(const durazodaze::FromRadio& frame);

    // Frames queued and not yet taken.
    int waiting() const { return int(_queue.size()); }
    // No frame waits or is being handled, and no grouped writes are open.
    bool isIdle() const { return !_busy && _queue.empty(); }

    // Commits grouped writes now, waiting for the database (at the program's orderly exit, so
    // that frames already handled are not lost). Nothing when no group is open.
    void commitNow();

signals:
    // The last waiting frame has been handled and its writes committed.
    void idle();

private:
    using Next = std::function<void(std::exception_ptr)>;

    void _schedule();
    void _takeNext();
    void _route(const durazodaze::FromRadio& frame);
    void _handle(AppDatabase& db, const durazodaze::FromRadio& frame);
    void _endGroup(std::function<void()> next);
    void _done();
    void _await(QFuture<void> future, Next next);
    void _fail(std::exception_ptr error, const std::optional<durazodaze::FromRadio>& frame);

    Options _options;
    std::deque<durazodaze::FromRadio> _queue;
    bool _busy = false;
    bool _scheduled = false;
    // The database whose held transaction groups the current frames, and how many frames it holds.
    QPointer<AppDatabase> _group;
    int _groupCount = 0;
};
