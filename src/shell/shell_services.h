#pragma once

#include <QObject>

#include <memory>

class AppLifecycle;
class AppRouter;
class KeepAliveFeed;
class LinkBadgeState;
class LinkedNode;
class ProviderContainer;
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
    Theme& theme() { return *_theme; }
    Toasts& toasts() { return *_toasts; }
    AppRouter& router() { return *_router; }
    ShellStatus& status() { return *_status; }
    LinkBadgeState& linkBadge() { return *_linkBadge; }
    LinkedNode* linkedNode() const { return _linkedNode.get(); }
    SystemColorScheme& systemColorScheme() { return *_systemScheme; }

    // The services the root view keeps alive for the whole run, made here in their order.
    void keepServicesAlive();
    KeepAliveFeed* keepAlive() const { return _keepAlive.get(); }

    // Journal lines (and the journal file's flush) when the window goes to the background and
    // comes back.
    void followLifecycle(QWindow& window);

private:
    void _followProviders();

    ProviderContainer* _providers;
    std::unique_ptr<Theme> _theme;
    std::unique_ptr<SystemColorScheme> _systemScheme;
    std::unique_ptr<Toasts> _toasts;
    std::unique_ptr<AppRouter> _router;
    std::unique_ptr<LinkedNode> _linkedNode;
    std::unique_ptr<ShellStatus> _status;
    std::unique_ptr<LinkBadgeState> _linkBadge;
    std::unique_ptr<KeepAliveFeed> _keepAlive;
    std::unique_ptr<AppLifecycle> _lifecycle;
    QMetaObject::Connection _realtimeWatch;
};
