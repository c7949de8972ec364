#pragma once

#include <QFuture>
#include <QSemaphore>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

// Holds every worker thread of the run's shared pool until released, so that a test sees what its
// caller's thread did by itself, or what happens before the work queued on that pool (the tile
// cache's preparation, say) has run.
class BusyWorkers {
public:
    BusyWorkers() {
        _threads = QThreadPool::globalInstance()->maxThreadCount();
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        _held = QtConcurrent::run([this] { _release.acquire(); });
    }
    ~BusyWorkers() {
        release();
        QThreadPool::globalInstance()->setMaxThreadCount(_threads);
    }
    BusyWorkers(const BusyWorkers&) = delete;
    BusyWorkers& operator=(const BusyWorkers&) = delete;

    void release() {
        if (_released) return;
        _released = true;
        _release.release();
        _held.waitForFinished();
    }

private:
    int _threads = 0;
    bool _released = false;
    QSemaphore _release;
    QFuture<void> _held;
};
