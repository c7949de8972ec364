#pragma once

#include "kit/context_link.h"

#include <QtQml/qqmlregistration.h>
#include <QFuture>
#include <QObject>
#include <QString>

#include <memory>

class NodeActions;

class NodesContext;

// The commands of one node's page: which of them may run now, running them and the toast of
// each outcome (the command's success text when the radio confirmed it, "Нода не подтвердила
// команду" when it did not, or the failure's text). Outcomes are told only while the page is
// still shown (`shown`, and a page left takes its controller with it); leaving the page does not
// cancel a command.
class NodeActionsController : public QObject, public ContextLink<NodesContext> {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(double nodeNum READ nodeNum WRITE setNodeNum NOTIFY nodeNumChanged)
    // Whether the page is on screen; bound by the page. A command's outcome is told, and a late
    // "yes" to the delete question runs, only while it is.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(bool own READ own NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
    Q_PROPERTY(bool onRadio READ onRadio NOTIFY changed)
    Q_PROPERTY(bool canTraceroute READ canTraceroute NOTIFY changed)
    Q_PROPERTY(bool canExchangeNodeInfo READ canExchangeNodeInfo NOTIFY changed)
    Q_PROPERTY(bool canExchangePosition READ canExchangePosition NOTIFY changed)
    Q_PROPERTY(bool canFavorite READ canFavorite NOTIFY changed)
    // The delete button is shown (another node, heard on the radio, while the radio can send).
    Q_PROPERTY(bool deleteShown READ deleteShown NOTIFY changed)
    // The own node's card shows (broadcasts or its contact link).
    Q_PROPERTY(bool ownCard READ ownCard NOTIFY changed)
    Q_PROPERTY(bool ownPosition READ ownPosition NOTIFY changed)
    // "Написать" is offered.
    Q_PROPERTY(bool canWrite READ canWrite NOTIFY changed)
    // Telemetry may be asked of the node.
    Q_PROPERTY(bool canRequestTelemetry READ canRequestTelemetry NOTIFY changed)
    Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY changed)

public:
    explicit NodeActionsController(NodesContext* context = nullptr, QObject* parent = nullptr);

    double nodeNum() const { return double(_nodeNum); }
    void setNodeNum(double nodeNum);
    bool shown() const { return _shown; }
    void setShown(bool shown);

    struct State {
        bool own = false;
        bool canSend = false;
        bool onRadio = false;
        bool canTraceroute = false;
        bool canExchangeNodeInfo = false;
        bool canExchangePosition = false;
        bool canFavorite = false;
        bool deleteShown = false;
        bool ownCard = false;
        bool ownPosition = false;
        bool canWrite = false;
        bool muted = false;

        bool operator==(const State& other) const = default;
    };
    const State& state() const { return _state; }

    bool own() const { return _state.own; }
    bool canSend() const { return _state.canSend; }
    bool onRadio() const { return _state.onRadio; }
    bool canTraceroute() const { return _state.canTraceroute; }
    bool canExchangeNodeInfo() const { return _state.canExchangeNodeInfo; }
    bool canExchangePosition() const { return _state.canExchangePosition; }
    bool canFavorite() const { return _state.canFavorite; }
    bool deleteShown() const { return _state.deleteShown; }
    bool ownCard() const { return _state.ownCard; }
    bool ownPosition() const { return _state.ownPosition; }
    bool canWrite() const { return _state.canWrite; }
    bool canRequestTelemetry() const { return _state.canSend && _state.onRadio; }
    bool muted() const { return _state.muted; }
    void setMuted(bool muted);

    // What a finished command came to: confirmed by the radio, or the failure's text.
    struct Outcome {
        bool confirmed = false;
        QString failure;
    };
    static QString outcomeToast(const Outcome& outcome, const QString& successText);

    Q_INVOKABLE void traceroute();
    Q_INVOKABLE void exchangeNodeInfo();
    Q_INVOKABLE void exchangePosition();
    Q_INVOKABLE void setFavorite(bool on);
    Q_INVOKABLE void setIgnored(bool on);
    // The delete dialog answered yes: runs only while the page and its delete button are still
    // shown; false when it did not run.
    Q_INVOKABLE bool remove();
    Q_INVOKABLE void broadcastNodeInfo();
    Q_INVOKABLE void broadcastPosition();
    // "device", "environment", "airQuality", "power".
    Q_INVOKABLE void requestTelemetry(const QString& kind);
    Q_INVOKABLE void requestLocalStats();
    // Centres the map on the node the next time it shows.
    Q_INVOKABLE void showOnMap();

signals:
    void nodeNumChanged();
    void shownChanged();
    void changed();

private:
    void contextSet() override;
    void _refresh();
    // Shows the outcome of the command in the window's toasts once it ends, if the page is still
    // shown then. `confirmed` reads the command's value.
    template <class T>
    void _report(QFuture<T> command, bool (*confirmed)(const T&), const QString& successText);
    // The commands of the run; none (and the no-link toast) without a container.
    std::shared_ptr<NodeActions> _commands();

    qint64 _nodeNum = -1;
    bool _shown = true;
    State _state;
};
