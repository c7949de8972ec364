#pragma once

#include "config/device_actions.h"
#include "config/ui/config_link.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>

// The administration page: reboot, shutdown, node database reset and the two factory resets of
// the own node. Commands are enabled while the radio can send, its own node number is known and
// no command runs; the page asks before each one.
class AdminController : public QObject, public ConfigLink {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool hasOwnNode READ hasOwnNode NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool canShutdown READ canShutdown NOTIFY changed)
    // The node's role keeps favourites on a node database reset whatever is asked.
    Q_PROPERTY(bool favouritesLocked READ favouritesLocked NOTIFY changed)

public:
    enum Action {
        Reboot = int(DeviceAction::reboot),
        Shutdown = int(DeviceAction::shutdown),
        NodeDbReset = int(DeviceAction::nodeDbReset),
        FactoryResetConfig = int(DeviceAction::factoryResetConfig),
        FactoryResetDevice = int(DeviceAction::factoryResetDevice),
    };
    Q_ENUM(Action)

    explicit AdminController(ConfigContext* context = nullptr, QObject* parent = nullptr);

    bool hasOwnNode() const;
    bool enabled() const;
    bool busy() const { return _busy; }
    bool canShutdown() const;
    int ownRole() const;
    bool favouritesLocked() const { return rolesKeepFavourites(ownRole()); }

    // ROUTER, ROUTER_LATE and CLIENT_BASE always keep favourites on a node database reset.
    static bool rolesKeepFavourites(int role) { return role == 2 || role == 11 || role == 12; }

    // "Выключение" was tapped: true when the page should ask; without the capability the
    // refusal toast shows instead and nothing is sent.
    Q_INVOKABLE bool askShutdown();
    // Runs a confirmed command (keepFavourites for the node database reset). The full factory
    // reset then disconnects, whatever the outcome.
    Q_INVOKABLE void run(int action, bool keepFavourites = true);

signals:
    void changed();
    // A toast for the page: kind 0 information, 1 success, 2 error.
    void toast(const QString& text, int kind);

private:
    void contextSet() override;

    bool _busy = false;
};
