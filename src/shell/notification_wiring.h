#pragma once

#include "notify/alert_settings.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class AlertWatcher;
class AppRouter;
class LocalNotifier;
class ProviderContainer;
class TraceAlertWatcher;

// Desktop notifications for new messages and answered traceroutes of the active node database:
// the two alert watchers, fed with the own node number, the user's switches ("notify.direct",
// "notify.reaction", "notify.reply", "notify.mention", "notify.traceroute"), the open chats and
// the message filter, show their alerts through the notifier. New watchers are made on every
// switch of the node database. A click goes to the chat ("/chat/" + chat id) or pushes the
// traceroute ("/traceroute/" + id), then brings the window to the front.
class NotificationWiring : public QObject {
    Q_OBJECT

public:
    // `windowActive`: whether the window is in the foreground; `bringToFront` raises it.
    NotificationWiring(ProviderContainer& providers, LocalNotifier& notifier, AppRouter& router,
                       std::function<bool()> windowActive, std::function<void()> bringToFront,
                       QObject* parent = nullptr);
    ~NotificationWiring() override;

    AlertWatcher* alertWatcher() const { return _alerts.get(); }
    TraceAlertWatcher* traceWatcher() const { return _traces.get(); }

    // The current switches, as read from the settings.
    AlertSettings alertSettings() const;
    bool traceSwitch() const;

    // Whether the start of the present build has ended (watchers running, or the failure journalled).
    bool isStarted() const { return _started; }

    // The tap handler.
    void open(const QString& payload);

signals:
    // The start of the present build has ended (see isStarted).
    void started();

private:
    void _build();
    void _dispose();
    void _setStarted();

    ProviderContainer& _providers;
    LocalNotifier& _notifier;
    AppRouter& _router;
    std::function<bool()> _windowActive;
    std::function<void()> _bringToFront;
    std::unique_ptr<AlertWatcher> _alerts;
    std::unique_ptr<TraceAlertWatcher> _traces;
    // Counts builds so that a start that ends after a rebuild does not touch the new watchers.
    int _generation = 0;
    bool _started = false;
};
