#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class QQuickWindow;

// The allocator keeps what the program frees for its own later use; with a window that goes on
// drawing (a chat receiving messages) the memory freed between frames lies scattered and stays
// resident, so the process's resident figure drifts up and down by a few megabytes though what it
// uses stays level. An interval after the window first draws, the allocator gives its whole free
// pages back to the system (about half a millisecond); a window at rest starts no timer.
class HeapTrim : public QObject {
    Q_OBJECT
public:
    // `trim` replaces the allocator's own call (for tests).
    explicit HeapTrim(QQuickWindow& window, int intervalMs = 60000, std::function<void()> trim = {});

private:
    QTimer _timer;
    std::function<void()> _trim;
};
