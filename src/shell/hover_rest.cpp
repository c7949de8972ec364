#include "shell/hover_rest.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickWindow>

HoverRest::HoverRest(QQuickWindow& window, int intervalMs)
    : QObject(&window), _window(window), _intervalMs(intervalMs) {
    window.installEventFilter(this);
    // Emitted on this thread before each frame is synchronised.
    connect(&window, &QQuickWindow::afterAnimating, this, &HoverRest::_frame);
}

bool HoverRest::eventFilter(QObject* watched, QEvent* event) {
    // Only what the window system tells counts: a move this object posted says nothing new, and
    // when it is handed over after the pointer left it must not mark the pointer over the window
    // again.
    if (watched == &_window && event->spontaneous()) {
        switch (event->type()) {
            case QEvent::Enter:
                _at = static_cast<QEnterEvent*>(event)->position();
                _over = true;
                break;
            case QEvent::MouseMove:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
                _at = static_cast<QMouseEvent*>(event)->position();
                _over = QRectF(0, 0, _window.width(), _window.height()).contains(_at);
                break;
            case QEvent::Leave:
                _over = false;
                break;
            default:
                break;
        }
    }
    return false;
}

void HoverRest::_frame() {
    if (!_over || (_since.isValid() && _since.elapsed() < _intervalMs)) return;
    if (!_window.isVisible() || QGuiApplication::mouseButtons() != Qt::NoButton) return;
    _since.start();
    // Posted: the frame under way is not disturbed by the hover it delivers.
    QCoreApplication::postEvent(
        &_window, new QMouseEvent(QEvent::MouseMove, _at, _window.mapToGlobal(_at), Qt::NoButton, Qt::NoButton,
                                  QGuiApplication::keyboardModifiers()));
}
