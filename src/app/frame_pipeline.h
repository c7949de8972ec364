#pragma once

#include "core/proto/messages.h"
#include "mesh/frame_failure.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QTimer>

#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AppDatabase;

// Carries every frame the radio session publishes into the active node database, in arrival
// order: frames that cannot be handed over yet wait, and none is dropped. The frames waiting
// when the pipeline takes them go to the router together, as one batch (one piece of database work,
// in which each frame stands on its own), at most `maxGroup` of them. A frame with the radio's own
// node information first waits until every batch before it is stored, then switches the node
// database to that node and waits for the switch; it ends the batch before it and starts the next
// one, which goes to the database active at that moment. A frame that the router reports as failed
// on its own (the frame, not the file, was at fault) is reported and the next frame is taken.
//
// Frames that could not be stored because the store failed (a batch that failed as a whole: the disk
// is full, the database cannot be opened or is damaged; a frame failed by such an error; a switch
// that could not be made) are not lost: they go back to the front of the queue, in their order, and
// nothing more is handed over until `retryDelay` later one batch is tried again. `storeFailed` tells
// the first such failure (and each new reason); once a batch is stored again, `storeRecovered`, and
// the frames kept meanwhile follow. While the store fails, frames are kept in memory up to
// `holdAbove`; above it reading pauses (the radio keeps the rest), as it does for a slow store.
//
// While fewer than `framesInFlight` frames are handed to the router and not yet stored, the next
// batch is handed over without waiting: the frames that arrive while a batch is stored go to the
// database at once, and the database's group commit stores them under the same commit while its
// time allows (a commit copies every page it changes into the rollback journal once, so fewer
// commits cost less). The database runs the batches in the order they were handed over; their
// failures are reported in frame order, whatever order the batches' answers arrive in.
//
// Flow: while more than `pauseAbove` frames wait, readingPaused(true) asks the link to stop
// reading (the socket's own flow control then holds the radio back); below `resumeBelow`,
// readingPaused(false) lets it read again.
class FramePipeline : public QObject {
    Q_OBJECT

public:
    // Makes the node database of `nodeNum` the active one; completes when it is.
    using SwitchNodeDb = std::function<QFuture<void>(quint32 nodeNum)>;
    // The node database active now.
    using CurrentDatabase = std::function<AppDatabase&()>;
    // Stores the frames in `db`; completes with the failures of single frames, or fails as a
    // whole when none of the batch could be stored. A batch may come before the ones before it are
    // stored: the batches must be stored in the order they are given.
    using Route =
        std::function<QFuture<QList<FrameFailure>>(AppDatabase& db, const QList<durazodaze::FromRadio>& frames)>;
    // A frame that failed: the error's text and the frame.
    using FailureSink = std::function<void(const QString& error, const std::optional<durazodaze::FromRadio>& frame)>;

    struct Options {
        SwitchNodeDb switchNodeDb;
        CurrentDatabase database;
        Route route;
        FailureSink onFailure;
        // Most frames in one batch.
        int maxGroup = 1000;
        // The next batch is handed to the router while fewer frames than this are handed over and
        // not yet stored; 0: once the batch before it is stored. Enough for the whole time a group
        // commit of the database may take (50 ms) at the quickest frames (texts from known senders,
        // about 10 µs each), so that its time ends a group, not a queue run dry: every commit spared
        // spares a copy of each page it would have changed into the rollback journal.
        int framesInFlight = 6000;
        // Reading pauses while more frames than this wait, and resumes below `resumeBelow`.
        int pauseAbove = 2000;
        int resumeBelow = 500;
        // While the store fails: how long until the next try, and how many frames are kept in
        // memory before reading pauses.
        std::chrono::milliseconds retryDelay{5000};
        int holdAbove = 20000;
    };

    explicit FramePipeline(Options options, QObject* parent = nullptr);
    ~FramePipeline() override;

    // Queues a frame; it is taken on a later turn of the event loop.
    void push(const durazodaze::FromRadio& frame);

    // Frames queued and not yet taken.
    int waiting() const { return int(_queue.size()); }
    // No frame waits or is being stored.
    bool isIdle() const { return !_switching && _flights.empty() && _queue.empty(); }
    bool isReadingPaused() const { return _paused; }
    // The reason the store fails while frames wait for it; empty while it works.
    const QString& storeError() const { return _storeError; }
    // Frames received and not stored yet: those waiting and those handed to the router.
    int unstored() const { return waiting() + int(_framesInFlight); }

    // The program is about to end: one more try, now, to store the frames not stored yet (kept
    // after the store failed, or still on their way). Completes with how many of them are still not
    // stored once the try failed, or with 0 once every one is stored (at once when none waited).
    [[nodiscard]] QFuture<int> storeBeforeExit();

signals:
    // The last waiting frame has been stored.
    void idle();
    // The link should stop (true) or resume (false) reading.
    void readingPaused(bool paused);
    // Frames could not be stored and are kept for the next try; `error` is the reason.
    void storeFailed(const QString& error);
    // A batch was stored again after the store failed.
    void storeRecovered();

private:
    using Next = std::function<void(std::exception_ptr)>;

    // A batch handed to the router, until its failures are reported.
    struct Flight {
        QList<durazodaze::FromRadio> frames;
        bool done = false;
        QList<FrameFailure> failures;  // of single frames
        std::exception_ptr error;      // of the whole batch
        bool retry = false;            // handed over as the try after the store failed
    };

    void _schedule();
    void _takeNext();
    void _switch();
    void _route(QList<durazodaze::FromRadio> batch);
    void _report();
    void _done();
    void _followQueue();
    void _await(QFuture<void> future, Next next);
    void _fail(std::exception_ptr error, const durazodaze::FromRadio& frame);
    void _fail(const QString& error, const durazodaze::FromRadio& frame);
    // Puts frames that the store could not take back in front of the queue, and waits to try again.
    void _keep(const QList<durazodaze::FromRadio>& frames, const QString& error);
    void _retry();
    // Ends the try of storeBeforeExit with the frames still not stored.
    void _endExitTry(int unstored);
    static bool _storageFailed(const std::exception_ptr& cause);

    Options _options;
    std::deque<durazodaze::FromRadio> _queue;
    // In the order they were handed to the router.
    std::deque<std::shared_ptr<Flight>> _flights;
    qsizetype _framesInFlight = 0;
    bool _switching = false;
    bool _scheduled = false;
    bool _paused = false;
    // While the store fails: the reason, whether the next try may be handed over, and how many
    // frames at the front of the queue were put back there since the last try.
    QString _storeError;
    bool _tryAllowed = false;
    qsizetype _keptInFront = 0;
    QTimer _retryTimer;
    std::shared_ptr<QPromise<int>> _exitTry;
};
