#include "app/frame_pipeline.h"

#include "core/async/future_outcome.h"
#include "store/app_database.h"
#include "store/sql/error_text.h"
#include "store/sql/sql_error.h"

#include <QMetaObject>

#include <algorithm>
#include <memory>

FramePipeline::FramePipeline(Options options, QObject* parent) : QObject(parent), _options(std::move(options)) {
    _options.maxGroup = std::max(1, _options.maxGroup);
    _options.framesInFlight = std::max(0, _options.framesInFlight);
    _options.resumeBelow = std::clamp(_options.resumeBelow, 0, std::max(0, _options.pauseAbove));
    _options.holdAbove = std::max(_options.holdAbove, _options.pauseAbove);
    _retryTimer.setSingleShot(true);
    _retryTimer.setInterval(_options.retryDelay);
    connect(&_retryTimer, &QTimer::timeout, this, &FramePipeline::_retry);
}

FramePipeline::~FramePipeline() { _endExitTry(unstored()); }

void FramePipeline::push(const durazodaze::FromRadio& frame) {
    _queue.push_back(frame);
    _followQueue();
    _schedule();
}

void FramePipeline::_followQueue() {
    const int count = waiting();
    const int pauseAbove = _storeError.isEmpty() ? _options.pauseAbove : _options.holdAbove;
    if (!_paused && count > pauseAbove) {
        _paused = true;
        emit readingPaused(true);
    } else if (_paused && count < _options.resumeBelow) {
        _paused = false;
        emit readingPaused(false);
    }
}

// Frames are taken on a later turn of the event loop, so that the frames of one burst are all
// queued before the first is taken and go to the database together.
void FramePipeline::_schedule() {
    if (_scheduled || _queue.empty()) return;
    _scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _scheduled = false;
            _takeNext();
        },
        Qt::QueuedConnection);
}

void FramePipeline::_takeNext() {
    bool routed = false;
    while (!_switching && !_queue.empty()) {
        if (!_storeError.isEmpty()) {
            // One try at a time while the store fails, once what was handed over before has settled.
            if (!_tryAllowed || !_flights.empty()) return;
            _tryAllowed = false;
            _keptInFront = 0;
        }
        if (_queue.front().has_my_info()) {
            // The own node's database becomes the active one once every frame before it is stored.
            if (_flights.empty()) _switch();
            return;
        }
        if (!_flights.empty() && _framesInFlight >= _options.framesInFlight) return;
        _route({});
        routed = true;
    }
    // Every frame taken failed at once (the router threw).
    if (routed && isIdle()) {
        _endExitTry(0);
        emit idle();
    }
}

void FramePipeline::_switch() {
    _switching = true;
    durazodaze::FromRadio frame = std::move(_queue.front());
    _queue.pop_front();
    _followQueue();
    QFuture<void> switched;
    // A switch that cannot be made (the list of node databases cannot be read or written) leaves
    // the frame for the next try: stored in the database that is active now, it and the frames
    // after it would land in another radio's history.
    try {
        switched = _options.switchNodeDb(frame.my_info().my_node_num());
    } catch (...) {
        _switching = false;
        _keep({frame}, errorText(std::current_exception()));
        _done();
        return;
    }
    _await(switched, [this, frame](std::exception_ptr error) {
        _switching = false;
        if (error) {
            _keep({frame}, errorText(error));
            _done();
            return;
        }
        // The own node's frame starts the first batch on its database.
        _route({frame});
        _done();
    });
}

void FramePipeline::_route(QList<durazodaze::FromRadio> batch) {
    // The frames waiting now join, up to the next switch (room made once: growing the list would
    // move every frame in it again).
    batch.reserve(std::min<qsizetype>(batch.size() + qsizetype(_queue.size()), _options.maxGroup));
    while (!_queue.empty() && batch.size() < _options.maxGroup && !_queue.front().has_my_info()) {
        batch.append(std::move(_queue.front()));
        _queue.pop_front();
    }
    _followQueue();
    auto flight = std::make_shared<Flight>();
    flight->frames = batch;
    flight->retry = !_storeError.isEmpty();
    _flights.push_back(flight);
    _framesInFlight += batch.size();
    QFuture<QList<FrameFailure>> routed;
    try {
        routed = _options.route(_options.database(), batch);
    } catch (...) {
        flight->done = true;
        flight->error = std::current_exception();
        _report();
        return;
    }
    // A write dropped without an outcome fails the batch as interrupted.
    onOutcome(routed, this,
              [this, flight](std::optional<QList<FrameFailure>> failures, const std::exception_ptr& error) {
                  flight->done = true;
                  if (failures)
                      flight->failures = std::move(*failures);
                  else
                      flight->error = error;
                  _report();
                  _done();
              });
}

// Reports the failures of the batches that are stored, in the order they were handed over: a
// batch whose answer came early waits for the ones before it.
void FramePipeline::_report() {
    while (!_flights.empty() && _flights.front()->done) {
        const std::shared_ptr<Flight> flight = _flights.front();
        _flights.pop_front();
        _framesInFlight -= flight->frames.size();
        if (flight->error) {
            _keep(flight->frames, errorText(flight->error));
            continue;
        }
        QList<durazodaze::FromRadio> kept;
        QString keptError;
        for (const FrameFailure& failure : std::as_const(flight->failures)) {
            if (failure.index < 0 || failure.index >= flight->frames.size()) continue;
            if (_storageFailed(failure.cause)) {
                kept.append(flight->frames.at(failure.index));
                // What the user is told; the frame's own text is the journal's.
                keptError = failure.cause ? failureMessage(failure.cause) : failure.error;
            } else {
                _fail(failure.error, flight->frames.at(failure.index));
            }
        }
        if (!kept.isEmpty()) {
            _keep(kept, keptError);
        } else if (flight->retry && !_storeError.isEmpty()) {
            // The store takes frames again: the kept ones follow at once.
            _storeError.clear();
            _retryTimer.stop();
            emit storeRecovered();
            _followQueue();
        }
    }
}

bool FramePipeline::_storageFailed(const std::exception_ptr& cause) {
    if (!cause) return false;
    try {
        std::rethrow_exception(cause);
    } catch (const SqlError& error) {
        return error.storageFailed();
    } catch (...) {
        return false;
    }
}

void FramePipeline::_keep(const QList<durazodaze::FromRadio>& frames, const QString& error) {
    // Behind the frames put back before (they came first), ahead of every frame still waiting.
    _queue.insert(_queue.begin() + _keptInFront, frames.begin(), frames.end());
    _keptInFront += frames.size();
    const bool first = _storeError.isEmpty();
    const QString reason = error.isEmpty() ? QStringLiteral("запись не удалась") : error;
    if (reason != _storeError) {
        _storeError = reason;
        emit storeFailed(_storeError);
    }
    if (first || !_retryTimer.isActive()) _retryTimer.start();
    _followQueue();
    _endExitTry(unstored());
}

void FramePipeline::_retry() {
    _tryAllowed = true;
    _schedule();
}

QFuture<int> FramePipeline::storeBeforeExit() {
    if (isIdle()) return QtFuture::makeReadyFuture(0);
    if (!_exitTry) {
        _exitTry = std::make_shared<QPromise<int>>();
        _exitTry->start();
    }
    QFuture<int> tried = _exitTry->future();
    // Kept frames are tried now instead of after the delay; frames on their way are simply awaited.
    if (!_storeError.isEmpty()) {
        _retryTimer.stop();
        _retry();
    }
    return tried;
}

void FramePipeline::_endExitTry(int unstored) {
    if (!_exitTry) return;
    const std::shared_ptr<QPromise<int>> tried = std::move(_exitTry);
    tried->addResult(unstored);
    tried->finish();
}

void FramePipeline::_done() {
    if (isIdle()) {
        _endExitTry(0);
        emit idle();
        return;
    }
    _schedule();
}

void FramePipeline::_await(QFuture<void> future, Next next) {
    onOutcome(future, this, [next = std::move(next)](const std::exception_ptr& error) { next(error); });
}

void FramePipeline::_fail(std::exception_ptr error, const durazodaze::FromRadio& frame) {
    _fail(failureDetail(error), frame);
}

void FramePipeline::_fail(const QString& error, const durazodaze::FromRadio& frame) {
    if (_options.onFailure) _options.onFailure(error, frame);
}
