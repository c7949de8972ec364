#pragma once

#include "store/tables/node.h"

#include <QHash>
#include <QObject>

#include <optional>

class NodeFilterState;
class NodeListModel;
class ProviderContainer;

// Where the node screens' controllers find the program's providers: the container of the run,
// handed over once at start-up, the stored node rows by number and the few values every node
// screen reads (the own node, whether the radio can send, whether the mirror is active). Without
// a container (tests of other screens) there is no environment and the controllers show nothing.
class NodesEnvironment : public QObject {
    Q_OBJECT

public:
    ~NodesEnvironment() override;
    static void setProviders(ProviderContainer* providers);
    static ProviderContainer* providers();
    // The environment of the run; null without a container.
    static NodesEnvironment* current();

    ProviderContainer& container() const { return _providers; }
    // The node list; a screen that takes it (or a node below) shows nodes, and asks for their
    // reading where the start held it back.
    NodeListModel* list() const;
    NodeFilterState* filter() const;

    // Every stored node by number (radio and mirror).
    std::optional<Node> node(quint32 nodeNum) const;
    const QHash<quint32, Node>& nodes() const;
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
    explicit NodesEnvironment(ProviderContainer& providers);
    void _rebuildIndex();
    void _askNodes() const;

    ProviderContainer& _providers;
    QHash<quint32, Node> _byNum;
};
