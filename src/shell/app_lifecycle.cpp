/*
 * Both window signals and the constructor lead into one recomputation, which compares the window's
 * present state with the last one stored, so several signals for one change give a single
 * announcement.
 */
#include "shell/app_lifecycle.h"

AppLifecycle::AppLifecycle(QWindow& window, QObject* parent) : QObject(parent), _window(&window) {
    connect(&window, &QWindow::visibilityChanged, this, &AppLifecycle::_update);
    connect(&window, &QWindow::windowStateChanged, this, &AppLifecycle::_update);
    _update();
}

void AppLifecycle::_update() {
    if (!_window) return;
    const bool active = _window->isVisible() && !(_window->windowStates() & Qt::WindowMinimized) &&
                        _window->visibility() != QWindow::Minimized && _window->visibility() != QWindow::Hidden;
    if (!_known) {
        // Before the window is first shown there is nothing to report.
        if (!active) return;
        _known = true;
        _active = true;
        return;
    }
    if (active == _active) return;
    // Stored before the signal goes out, so a slot that asks active() gets the new state.
    _active = active;
    if (active)
        emit resumed();
    else
        emit paused();
}

bool AppLifecycle::foreground() const { return _window && _active && _window->isActive(); }
