#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>

// Keeps the event loop going until a call queued now has run, `rounds` times over: what the calls
// made before queued on this thread, and what that queued in turn, has run by then. A test that
// shows that nothing more happens waits for this first. False when a round did not come within
// `seconds` (a hang, not a timing).
inline bool runQueuedWork(int rounds = 3, int seconds = 60) {
    for (int round = 0; round < rounds; ++round) {
        bool ran = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&ran] { ran = true; }, Qt::QueuedConnection);
        QDeadlineTimer deadline(seconds * 1000);
        while (!ran) {
            if (deadline.hasExpired()) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
    return true;
}
