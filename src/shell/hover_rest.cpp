#include "shell/hover_rest.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickWindow>

HoverRest::HoverRest(QQuickWindow& window, int intervalMs)
    : QObject(&window), _window(window), _intervalMs(intervalMs) {
    // Emitted on this thread before each frame is synchronised.
    connect(&window, &QQuickWindow::afterAnimating, this, &HoverRest::_frame);
}

void HoverRest::_frame() {
    if (_since.isValid() && _since.elapsed() < _intervalMs) return;
    if (!_window.isVisible() || QGuiApplication::mouseButtons() != Qt::NoButton) return;
    const QPoint global = QCursor::pos(_window.screen());
    const QPointF local = _window.mapFromGlobal(QPointF(global));
    if (!QRectF(0, 0, _window.width(), _window.height()).contains(local)) return;
    _since.start();
    // Posted: the frame under way is not disturbed by the hover it delivers.
    QCoreApplication::postEvent(&_window, new QMouseEvent(QEvent::MouseMove, local, QPointF(global), Qt::NoButton,
                                                          Qt::NoButton, QGuiApplication::keyboardModifiers()));
}
