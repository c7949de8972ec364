#include "app/frame_pipeline.h"

#include "core/async/future_outcome.h"
#include "store/app_database.h"
#include "store/sql/error_text.h"

#include <QMetaObject>

#include <algorithm>
#include <memory>

FramePipeline::FramePipeline(Options options, QObject* parent) : QObject(parent), _options(std::move(options)) {
    _options.maxGroup = std::max(1, _options.maxGroup);
    _options.resumeBelow = std::clamp(_options.resumeBelow, 0, std::max(0, _options.pauseAbove));
}

FramePipeline::~FramePipeline() = default;

void FramePipeline::push(const durazodaze::FromRadio& frame) {
    _queue.push_back(frame);
    _followQueue();
    _schedule();
}

void FramePipeline::_followQueue() {
    const int count = waiting();
    if (!_paused && count > _options.pauseAbove) {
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
    if (_busy || _scheduled || _queue.empty()) return;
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
    if (_busy || _queue.empty()) return;
    _busy = true;
    if (!_queue.front().has_my_info()) {
        _route({});
        return;
    }
    // The own node first: its database becomes the active one before the frame is stored.
    durazodaze::FromRadio frame = std::move(_queue.front());
    _queue.pop_front();
    _followQueue();
    QFuture<void> switched;
    try {
        switched = _options.switchNodeDb(frame.my_info().my_node_num());
    } catch (...) {
        _fail(std::current_exception(), frame);
        _done();
        return;
    }
    _await(switched, [this, frame](std::exception_ptr error) {
        if (error) {
            _fail(error, frame);
            _done();
            return;
        }
        _route({frame});
    });
}

void FramePipeline::_route(QList<durazodaze::FromRadio> batch) {
    // The frames waiting now join, up to the next switch.
    while (!_queue.empty() && batch.size() < _options.maxGroup && !_queue.front().has_my_info()) {
        batch.append(std::move(_queue.front()));
        _queue.pop_front();
    }
    _followQueue();
    auto failAll = [this](const QList<durazodaze::FromRadio>& frames, std::exception_ptr error) {
        for (const durazodaze::FromRadio& frame : frames) _fail(error, frame);
        _done();
    };
    QFuture<QList<FrameFailure>> routed;
    try {
        routed = _options.route(_options.database(), batch);
    } catch (...) {
        failAll(batch, std::current_exception());
        return;
    }
    // A write dropped without an outcome fails the batch as interrupted.
    onOutcome(routed, this,
              [this, batch, failAll](std::optional<QList<FrameFailure>> failures, const std::exception_ptr& error) {
                  if (!failures) {
                      failAll(batch, error);
                      return;
                  }
                  for (const FrameFailure& failure : *failures) {
                      if (failure.index >= 0 && failure.index < batch.size())
                          _fail(failure.error, batch.at(failure.index));
                  }
                  _done();
              });
}

void FramePipeline::_done() {
    _busy = false;
    if (_queue.empty()) {
        emit idle();
        return;
    }
    _schedule();
}

void FramePipeline::_await(QFuture<void> future, Next next) {
    onOutcome(future, this, [next = std::move(next)](const std::exception_ptr& error) { next(error); });
}

void FramePipeline::_fail(std::exception_ptr error, const durazodaze::FromRadio& frame) {
    _fail(errorText(error), frame);
}

void FramePipeline::_fail(const QString& error, const durazodaze::FromRadio& frame) {
    if (_options.onFailure) _options.onFailure(error, frame);
}
