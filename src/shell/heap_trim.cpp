#include "shell/heap_trim.h"

#include <QQuickWindow>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

HeapTrim::HeapTrim(QQuickWindow& window, int intervalMs, std::function<void()> trim)
    : QObject(&window), _trim(std::move(trim)) {
    if (!_trim) {
#if defined(__GLIBC__)
        _trim = [] { malloc_trim(0); };
#else
        return;
#endif
    }
    _timer.setSingleShot(true);
    _timer.setInterval(intervalMs);
    _timer.setTimerType(Qt::CoarseTimer);
    connect(&_timer, &QTimer::timeout, this, [this] { _trim(); });
    // Emitted on this thread before each frame: the first frame after a trim starts the next wait.
    connect(&window, &QQuickWindow::afterAnimating, this, [this] {
        if (!_timer.isActive()) _timer.start();
    });
}
