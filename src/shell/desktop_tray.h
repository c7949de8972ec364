#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class TrayBackend;
class WindowBackend;

// The tray icon and close-to-tray. While close-to-tray is wanted the icon is shown with the menu
// "Показать" / "Выход", and closing the window asks (askClose) whether to hide it into the tray or
// to quit; without the icon, closing the window ends the program. A left click on the icon and
// "Показать" bring the window to the front, "Выход" ends the program at once.
class DesktopTray : public QObject {
    Q_OBJECT

public:
    // True: hide into the tray; false: quit; none: do nothing.
    using AskClose = std::function<QFuture<std::optional<bool>>()>;
    using OnError = std::function<void(const QString&)>;
    // Whether the program may end now (false: the user chose to stay).
    using ConfirmQuit = std::function<QFuture<bool>()>;

    static inline const QString tooltip = QStringLiteral("Tarvolt Mesh");

    DesktopTray(TrayBackend& tray, WindowBackend& window, OnError onError, AskClose askClose,
                QObject* parent = nullptr);
    ~DesktopTray() override;

    // Registers for the tray's and the window's events and applies the wanted state.
    void init();
    void setCloseToTray(bool on);
    // Restores the window when minimised, shows it and gives it the focus; nothing before init.
    void bringToFront();
    // The window asked to close while the icon is shown.
    void onWindowClose();
    // Ends the program: the close guard goes, the icon goes, the window goes.
    void quit();
    // Ends the program once the confirmation (setConfirmQuit) lets it; at once without one.
    void requestQuit();
    void setConfirmQuit(ConfirmQuit confirm) { _confirmQuit = std::move(confirm); }
    // Unregisters from the tray's and the window's events; the icon stays.
    void dispose();

    bool windowReady() const { return _windowReady; }
    bool closeToTray() const { return _closeToTray; }
    bool trayShown() const { return _trayShown; }
    TrayBackend& backend() { return _tray; }

private:
    void _apply();
    void _onMenu(const QString& key);

    TrayBackend& _tray;
    WindowBackend& _window;
    OnError _onError;
    AskClose _askClose;
    ConfirmQuit _confirmQuit;
    bool _windowReady = false;
    bool _closeToTray = false;
    bool _trayShown = false;
    QList<QMetaObject::Connection> _listeners;
};
