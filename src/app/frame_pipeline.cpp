#include "app/frame_pipeline.h"

#include "store/app_database.h"

#include <QMetaObject>

#include <algorithm>

namespace {

QString _errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("неизвестная ошибка");
    }
}

}  // namespace

FramePipeline::FramePipeline(Options options, QObject* parent) : QObject(parent), _options(std::move(options)) {
    _options.maxGroup = std::max(1, _options.maxGroup);
}

FramePipeline::~FramePipeline() {
    commitNow();
}

void FramePipeline::push(const durazodaze::FromRadio& frame) {
    _queue.push_back(frame);
    _schedule();
}

void FramePipeline::commitNow() {
    if (!_group)
        return;
    AppDatabase* db = _group.data();
    _group = nullptr;
    _groupCount = 0;
    try {
        db->run([](SqlConnection& c) { c.commitHeld(); }).waitForFinished();
    } catch (...) {
        _fail(std::current_exception(), std::nullopt);
    }
}

// Frames are taken on a later turn of the event loop, so that the frames of one burst are all
// queued before the first is taken and the group can see them.
void FramePipeline::_schedule() {
    if (_busy || _scheduled || _queue.empty())
        return;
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
    if (_busy || _queue.empty())
        return;
    _busy = true;
    durazodaze::FromRadio frame = std::move(_queue.front());
    _queue.pop_front();
    if (!frame.has_my_info()) {
        _route(frame);
        return;
    }
    // The own node first: its database becomes the active one before the frame is stored.
    _endGroup([this, frame] {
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
            _route(frame);
        });
    });
}

void FramePipeline::_route(const durazodaze::FromRadio& frame) {
    AppDatabase* db = nullptr;
    try {
        db = &_options.database();
    } catch (...) {
        _fail(std::current_exception(), frame);
        _done();
        return;
    }
    if (_group && _group.data() != db) {
        // The active database changed under an open group: that group ends first.
        _endGroup([this, frame] { _route(frame); });
        return;
    }
    if (_group || _queue.empty() || _options.maxGroup <= 1) {
        _handle(*db, frame);
        return;
    }
    // More frames wait: their writes share one transaction.
    QPointer<AppDatabase> guard(db);
    _await(db->run([](SqlConnection& c) { c.beginHeld(); }), [this, guard, frame](std::exception_ptr error) {
        if (!guard) {
            _route(frame);
            return;
        }
        // Without the group the frames are simply committed one by one.
        if (!error) {
            _group = guard;
            _groupCount = 0;
        }
        _handle(*guard, frame);
    });
}

void FramePipeline::_handle(AppDatabase& db, const durazodaze::FromRadio& frame) {
    QFuture<void> handled;
    try {
        handled = _options.route(db, frame);
    } catch (...) {
        _fail(std::current_exception(), frame);
        _done();
        return;
    }
    _await(handled, [this, frame](std::exception_ptr error) {
        if (error)
            _fail(error, frame);
        if (_group && (++_groupCount >= _options.maxGroup || _queue.empty()))
            _endGroup([this] { _done(); });
        else
            _done();
    });
}

void FramePipeline::_endGroup(std::function<void()> next) {
    if (!_group) {
        next();
        return;
    }
    AppDatabase* db = _group.data();
    _group = nullptr;
    _groupCount = 0;
    _await(db->run([](SqlConnection& c) { c.commitHeld(); }), [this, next = std::move(next)](std::exception_ptr error) {
        if (error)
            _fail(error, std::nullopt);
        next();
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
    future.then(this, [next = std::move(next)](QFuture<void> finished) {
        std::exception_ptr error;
        try {
            finished.waitForFinished();
        } catch (...) {
            error = std::current_exception();
        }
        next(error);
    });
}

void FramePipeline::_fail(std::exception_ptr error, const std::optional<durazodaze::FromRadio>& frame) {
    if (_options.onFailure)
        _options.onFailure(_errorText(error), frame);
}
