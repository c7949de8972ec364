/*
 * Shows the tray icon, its menu and its messages through QSystemTrayIcon, and steers the main
 * window by filtering its close events. Menu choices, presses on the icon and clicks on messages
 * leave as signals, and the tray half never touches the window. The icon and menu exist from a
 * successful showIcon() until destroyIcon(). For the window, one switch decides both whether a
 * close is held back and whether the last closed window ends the program.
 */
#include "shell/qt_tray_backend.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWindow>

QtTrayBackend::QtTrayBackend(QObject* parent) : TrayBackend(parent) {}

QtTrayBackend::~QtTrayBackend() = default;

QString QtTrayBackend::iconPath(const QString& programFolder) {
    return programFolder + QStringLiteral("/data/assets/tray/icon.ico");
}

// Returns none on success, otherwise the reason as text.
std::optional<QString> QtTrayBackend::showIcon(const QString& tooltip, const QList<MenuItem>& menu) {
    // QMenu is a widget and cannot be created under a plain QGuiApplication, so the kind of
    // application is checked before anything is built.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return QStringLiteral("трей требует QApplication");
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return QStringLiteral("в этом окружении нет системного трея");
    _menu = std::make_unique<QMenu>();
    for (const MenuItem& item : menu) {
        // An entry with an empty key stands for a separator, and its label is not used.
        if (item.key.isEmpty()) {
            _menu->addSeparator();
            continue;
        }
        QAction* action = _menu->addAction(item.label);
        // The handler needs its own copy, as the list may be gone when the user chooses an entry.
        const QString key = item.key;
        connect(action, &QAction::triggered, this, [this, key] { emit menuChosen(key); });
    }
    // Without its picture the icon would not show, and a window closed to the tray could not be
    // brought back.
    const QString picture = iconPath(QCoreApplication::applicationDirPath());
    if (!QFileInfo::exists(picture)) return QStringLiteral("нет значка трея: ") + picture;
    _icon = std::make_unique<QSystemTrayIcon>(QIcon(picture));
    _icon->setToolTip(tooltip);
    _icon->setContextMenu(_menu.get());
    // Only a plain click and a request for the context menu are passed on; double and middle
    // clicks are ignored.
    connect(_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            emit leftPressed();
        else if (reason == QSystemTrayIcon::Context)
            emit rightPressed();
    });
    connect(_icon.get(), &QSystemTrayIcon::messageClicked, this, &TrayBackend::messageClicked);
    _icon->show();
    return std::nullopt;
}

void QtTrayBackend::destroyIcon() {
    // The icon goes before the menu, because it refers to the menu without owning it.
    if (_icon) _icon->hide();
    _icon.reset();
    _menu.reset();
}

void QtTrayBackend::popUpMenu() {
    // The platform's tray shows the context menu by itself on a right click; elsewhere it opens here.
    if (_menu && !_menu->isVisible() && !_icon->contextMenu()) _menu->popup(QCursor::pos());
}

// True means that the message was handed to the tray, not that the user saw it. False, without an
// icon or message support, lets the caller report a failure.
bool QtTrayBackend::showMessage(const QString& title, const QString& body) {
    if (!_icon || !QSystemTrayIcon::supportsMessages()) return false;
    _icon->showMessage(title, body);
    return true;
}

QuickWindowBackend::QuickWindowBackend(QWindow& window, QObject* parent) : WindowBackend(parent), _window(&window) {
    window.installEventFilter(this);
}

bool QuickWindowBackend::isMinimised() const { return _window->windowStates() & Qt::WindowMinimized; }

// Clears just the minimised bit, so a window that was maximised before comes back maximised.
void QuickWindowBackend::restore() { _window->setWindowStates(_window->windowStates() & ~Qt::WindowMinimized); }

void QuickWindowBackend::show() { _window->show(); }

void QuickWindowBackend::focus() {
    _window->raise();
    _window->requestActivate();
}

void QuickWindowBackend::hide() { _window->hide(); }

void QuickWindowBackend::setPreventClose(bool on) {
    _preventClose = on;
    // A hidden window must not end the program; without the icon, closing the window does.
    QGuiApplication::setQuitOnLastWindowClosed(!on);
}

void QuickWindowBackend::destroy() {
    // exit() ends the event loop without a close event, so _holdQuit is not asked on this path.
    _preventClose = false;
    _window->hide();
    QCoreApplication::exit(0);
}

// Prevent-close is tested first: while it is on, a close gives closeRequested and _holdQuit is not
// asked. Ignoring the event refuses the close, and returning true keeps it from the window.
bool QuickWindowBackend::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _window && event->type() == QEvent::Close && _preventClose) {
        event->ignore();
        emit closeRequested();
        return true;
    }
    if (watched == _window && event->type() == QEvent::Close && _holdQuit && _holdQuit()) {
        event->ignore();
        emit quitRequested();
        return true;
    }
    return WindowBackend::eventFilter(watched, event);
}
