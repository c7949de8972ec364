#pragma once

#include "chat/image_links.h"
#include "chat/ui/composer_controller.h"
#include "chat/ui/conversation_controller.h"
#include "store/tables/node.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class ProviderContainer;

// What the chat screens reach of the program: the provider container, the ports of their
// controllers over it and the node rows by number that titles and authors read. The shell makes
// one over the run's container and attaches it to the engine of its window; a test makes its own.
// Without one (tests of the controllers, screens of other features) every port is empty.
class ChatContext : public QObject {
    Q_OBJECT

public:
    // Runs `then` after the pause, while `context` lives.
    using Delay = std::function<void(std::chrono::milliseconds pause, QObject* context, std::function<void()> then)>;

    // What the chat screens take from their context beside the providers: their pauses (a jump's
    // highlight, the composer's pause between parts and before its field takes the keyboard back
    // from the file dialog; none: the event loop's timers), the hosts whose picture links are
    // previewed (none: the hosts this build is configured for) and where the composer uploads a
    // picture file, answering its address (none: the image service of the providers).
    struct Setup {
        Delay delay;
        std::optional<ImageLinks> imageLinks;
        std::function<QFuture<QString>(const QString& path)> upload;
    };

    explicit ChatContext(ProviderContainer& providers, QObject* parent = nullptr);
    ChatContext(ProviderContainer& providers, Setup setup, QObject* parent = nullptr);
    ~ChatContext() override;

    const Delay& delay() const { return _setup.delay; }
    const ImageLinks& imageLinks() const { return _setup.imageLinks ? *_setup.imageLinks : ImageLinks::configured(); }

    ProviderContainer& container() const { return _providers; }
    ComposerController::Ports composerPorts() const;
    ConversationController::Ports conversationPorts() const;

    // Every stored node by number (radio and mirror), following the node database. A screen that
    // reads them shows nodes: it asks for their reading where the start held it back.
    std::optional<Node> node(quint32 nodeNum) const;
    const QHash<quint32, Node>& nodes() const;
    // The nodes read so far, without asking (for a list that shows them only on some rows).
    const QHash<quint32, Node>& nodesReadSoFar() const;
    void askNodes() const;

signals:
    // The node rows or the channel list changed: titles, notices and locks may have.
    void directoryChanged();

private:
    ProviderContainer& _providers;
    Setup _setup;
};
