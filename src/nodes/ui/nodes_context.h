#pragma once

#include "store/tables/node.h"

#include <QList>
#include <QObject>

#include <optional>

class Clock;
class NodeFilterState;
class NodeListModel;
class ProviderContainer;

// What the node screens reach of the program: the provider container, the stored node rows by
// number, the few values every node screen reads (the own node, whether the radio can send,
// whether the mirror is active) and the clock their ages count from. The shell makes one over the
// run's container and attaches it to the engine of its window; a test makes its own. Without one
// (tests of other screens) the node screens' controllers show nothing.
class NodesContext : public QObject {
    Q_OBJECT

public:
    explicit NodesContext(ProviderContainer& providers, QObject* parent = nullptr);
    ~NodesContext() override;

    ProviderContainer& container() const { return _providers; }
    // The container's clock: "now" of every relative time and age the node screens show.
    const Clock& clock() const;
    // The node list; a screen that takes it (or a node below) shows nodes, and asks for their
    // reading where the start held it back.
    NodeListModel* list() const;
    NodeFilterState* filter() const;

    // The nodes the node list takes from: every stored node while the mirror is in use, else
    // those heard on the radio.
    std::optional<Node> node(quint32 nodeNum) const;
    QList<Node> nodes() const;
    std::optional<quint32> ownNodeNum() const;
    bool isOwn(quint32 nodeNum) const;
    bool canSend() const;
    bool mirrorActive() const;
    // The long name, else the short name, else the node id text.
    QString longName(quint32 nodeNum) const;

signals:
    // A stored node row changed (or the node database was switched).
    void nodesChanged();
    // The own node, the ability to send, the mirror, a setting, the own preset or a direct chat
    // changed: what the screens derive from them may have.
    void stateChanged();

private:
    void _askNodes() const;

    ProviderContainer& _providers;
};
