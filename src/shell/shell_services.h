#pragma once

#include <QObject>

#include <memory>

class AppLifecycle;
class CloseQuestion;
class DesktopTray;
class LocalNotifier;
class NotificationWiring;
class QtTrayBackend;
class QuickWindowBackend;
class AppRouter;
class KeepAliveFeed;
class KitServices;
class LinkBadgeState;
class LinkedNode;
class ProviderContainer;
class QuitQuestion;
class QWindow;
class ShellStatus;
class SystemColorScheme;
class Theme;
class Toasts;

// The shell's long-lived objects: theme, toasts, router, the shell's status, the link badge and
// the keep-alive feed. One per process, made at start-up beside the provider container and
// never released; the QML singletons hand these objects to the views. Made without a provider
// container (views shown on their own, in tests) it follows no radio and no settings.
class ShellServices : public QObject {
    Q_OBJECT

public:
    explicit ShellServices(ProviderContainer* providers = nullptr, QObject* parent = nullptr);
    ~ShellServices() override;

    // The services of the process: those installed by start-up, or else ones without a provider
    // container, made on first use.
    static ShellServices& current();
    static void install(ShellServices* services);

    ProviderContainer* providers() const { return _providers; }
    KitServices& kit() { return *_kit; }
    Theme& theme();
    Toasts& toasts();
    AppRouter& router() { return *_router; }
    ShellStatus& status() { return *_status; }
    LinkBadgeState& linkBadge() { return *_linkBadge; }
    LinkedNode* linkedNode() const { return _linkedNode.get(); }
    SystemColorScheme& systemColorScheme() { return *_systemScheme; }
    CloseQuestion& closeQuestion() { return *_closeQuestion; }
    QuitQuestion& quitQuestion() { return *_quitQuestion; }

    // The tray of the run; null until the window's services were made.
    DesktopTray* desktopTray() const { return _tray.get(); }
    LocalNotifier* notifier() const { return _notifier.get(); }
    NotificationWiring* notifications() const { return _notifications.get(); }
    // Raises the window when there is a tray; nothing otherwise.
    void bringToFront();

    // The services the root view keeps alive for the whole run, made here in their order; the
    // notifications and the tray belong to `window`.
    void keepServicesAlive(QWindow* window = nullptr);
    KeepAliveFeed* keepAlive() const { return _keepAlive.get(); }

    // Journal lines (and the journal file's flush) when the window goes to the background and
    // comes back.
    void followLifecycle(QWindow& window);

    // The update dot of the status follows the check for a newer release, which starts with
    // it (when the settings allow): after the first frame, since nothing on it needs the check.
    void followUpdates();

private:
    void _followProviders();
    void _startDesktop(QWindow& window);

    ProviderContainer* _providers;
    std::unique_ptr<KitServices> _kit;
    std::unique_ptr<SystemColorScheme> _systemScheme;
    std::unique_ptr<AppRouter> _router;
    std::unique_ptr<LinkedNode> _linkedNode;
    std::unique_ptr<ShellStatus> _status;
    std::unique_ptr<LinkBadgeState> _linkBadge;
    std::unique_ptr<KeepAliveFeed> _keepAlive;
    std::unique_ptr<AppLifecycle> _lifecycle;
    std::unique_ptr<CloseQuestion> _closeQuestion;
    std::unique_ptr<QuitQuestion> _quitQuestion;
    std::unique_ptr<QtTrayBackend> _trayBackend;
    std::unique_ptr<QuickWindowBackend> _windowBackend;
    std::unique_ptr<DesktopTray> _tray;
    std::unique_ptr<LocalNotifier> _notifier;
    std::unique_ptr<NotificationWiring> _notifications;
    bool _followingUpdates = false;
    QMetaObject::Connection _realtimeWatch;
    QString _balloonPayload;
    QString _settingsReadFailure;
};
