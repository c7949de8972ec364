/*
 * Keeps three things in step: whether close-to-tray is wanted, whether the icon is really there,
 * and the window's close guard. Events from both backends arrive through the connections made in
 * init; a setting given earlier is only stored until init applies it. Closing the window leads to
 * hiding it or to requestQuit, which passes the optional confirmation on its way to quit.
 */
#include "shell/desktop_tray.h"

#include "shell/tray_backend.h"

DesktopTray::DesktopTray(TrayBackend& tray, WindowBackend& window, OnError onError, AskClose askClose, QObject* parent)
    : QObject(parent), _tray(tray), _window(window), _onError(std::move(onError)), _askClose(std::move(askClose)) {}

DesktopTray::~DesktopTray() { dispose(); }

void DesktopTray::init() {
    // A second call stops here, so no signal is connected twice.
    if (_windowReady) return;
    _listeners << connect(&_window, &WindowBackend::closeRequested, this, &DesktopTray::onWindowClose);
    _listeners << connect(&_window, &WindowBackend::quitRequested, this, &DesktopTray::requestQuit);
    _listeners << connect(&_tray, &TrayBackend::leftPressed, this, &DesktopTray::bringToFront);
    _listeners << connect(&_tray, &TrayBackend::rightPressed, this, [this] { _tray.popUpMenu(); });
    _listeners << connect(&_tray, &TrayBackend::menuChosen, this, &DesktopTray::_onMenu);
    _windowReady = true;
    _apply();
}

void DesktopTray::dispose() {
    for (const auto& listener : std::as_const(_listeners)) disconnect(listener);
    _listeners.clear();
}

void DesktopTray::setCloseToTray(bool on) {
    _closeToTray = on;
    if (_windowReady) _apply();
}

void DesktopTray::_apply() {
    if (_closeToTray && !_trayShown) {
        const QList<TrayBackend::MenuItem> menu{{QStringLiteral("show"), QStringLiteral("Показать")},
                                                {QString(), QString()},
                                                {QStringLiteral("exit"), QStringLiteral("Выход")}};
        // An error leaves _trayShown false, so the next _apply tries again while the icon is still
        // wanted.
        if (const auto error = _tray.showIcon(tooltip, menu)) {
            if (_onError) _onError(*error);
        } else {
            _trayShown = true;
        }
    } else if (!_closeToTray && _trayShown) {
        _tray.destroyIcon();
        _trayShown = false;
    }
    // The guard follows the icon really shown, not the setting: after a failed showIcon the window
    // must stay closable, as no icon could bring it back.
    _window.setPreventClose(_trayShown);
}

void DesktopTray::bringToFront() {
    if (!_windowReady) return;
    if (_window.isMinimised()) _window.restore();
    _window.show();
    _window.focus();
}

void DesktopTray::_onMenu(const QString& key) {
    if (key == QLatin1String("show"))
        bringToFront();
    else if (key == QLatin1String("exit"))
        requestQuit();
}

void DesktopTray::onWindowClose() {
    if (!_trayShown) return;
    if (!_askClose) {
        _window.hide();
        return;
    }
    // With this as context, the answer is handled on this object's thread and dropped if the
    // object is gone by then.
    _askClose().then(this, [this](std::optional<bool> answer) {
        if (!answer) return;
        if (*answer)
            _window.hide();
        else
            requestQuit();
    });
}

void DesktopTray::requestQuit() {
    if (!_confirmQuit) {
        quit();
        return;
    }
    _confirmQuit().then(this, [this](bool go) {
        if (go) quit();
    });
}

void DesktopTray::quit() {
    _window.setPreventClose(false);
    // Removed directly, since _apply would keep the icon while close-to-tray is on.
    if (_trayShown) {
        _tray.destroyIcon();
        _trayShown = false;
    }
    _window.destroy();
}
