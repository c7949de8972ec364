#pragma once

#include "chat/ui/composer_controller.h"
#include "chat/ui/conversation_controller.h"
#include "store/tables/node.h"

#include <QHash>
#include <QObject>

class ProviderContainer;

// Where the chat screens' controllers find the program's providers: the container of the run,
// handed over once at start-up, and the node rows by number that titles and authors read.
// Without a container (tests of the controllers) every port is empty.
class ChatEnvironment : public QObject {
    Q_OBJECT

public:
    ~ChatEnvironment() override;
    static void setProviders(ProviderContainer* providers);
    static ProviderContainer* providers();
    // The environment of the run; null without a container.
    static ChatEnvironment* current();

    static ComposerController::Ports composerPorts();
    static ConversationController::Ports conversationPorts();

    // Every stored node by number (radio and mirror), following the node database. A screen that
    // reads them shows nodes: it asks for their reading where the start held it back.
    std::optional<Node> node(quint32 nodeNum) const;
    const QHash<quint32, Node>& nodes() const;
    // The nodes read so far, without asking (for a list that shows them only on some rows).
    const QHash<quint32, Node>& nodesReadSoFar() const { return _nodes; }
    void askNodes() const;

signals:
    // The node rows or the channel list changed: titles, notices and locks may have.
    void directoryChanged();

private:
    explicit ChatEnvironment(ProviderContainer& providers);
    // Takes the stored nodes as they are now.
    void _takeNodes();

    ProviderContainer& _providers;
    QHash<quint32, Node> _nodes;
};
