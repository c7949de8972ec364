#pragma once

#include "chat/ui/chat_context.h"
#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_server.h"
#include "support/feature_window.h"

#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <string>

class ProviderContainer;
class QQuickItem;
class QQuickWindow;

// The chat screens under X with the kit and nothing above it, against the fake radio: the
// application's values as the program starts them, linked to the radio by the automatic
// connection to the most recent endpoint, and the chat pages in a feature window. Where a screen
// asks to go is read from the recorded navigation; go() then stacks the chat pages as the router
// stacks them for that address. (The router's own part is the shell's tests.)
class ChatScreenRig {
public:
    explicit ChatScreenRig(int nodes = 6);
    ~ChatScreenRig();
    ChatScreenRig(const ChatScreenRig&) = delete;
    ChatScreenRig& operator=(const ChatScreenRig&) = delete;

    // Starts the values linked to the radio and makes the window of that size; true once the
    // radio is ready and its own node database has replaced database 0.
    bool start(QSize size);

    // The chat a chat screen's address names ("/chat/" and the chat id percent-encoded, as the
    // chat screens build it); none for any other address, "/chat" (the list) included.
    static std::optional<QString> chatAt(const QString& address);

    // The requests recorded, for a failure's report: "replace /chat/x, openNode 42".
    std::string requestsText();

    // Shows the chat screen of the address as the router shows it in the chat tab: "/chat" the
    // list page alone; "/chat/<id>" the chat's page over the list page, where on a wide window a
    // chat page on top is handed the new chat and stays. False for an address of no chat screen.
    bool go(const QString& address);
    // Does what the last recorded request asked: a chat's address goes there, back closes the
    // top page. False when there was none or it led to no chat screen.
    bool follow();

    FakeRadio radio;
    // What the chat screens' context is made with at start (their pauses, the picture hosts).
    ChatContext::Setup setup;
    ProviderContainer& providers() { return *_providers; }
    FeatureWindow& screen() { return *_screen; }
    RecordingNavigation& navigation() { return _screen->navigation(); }
    QQuickWindow& window() { return _screen->window(); }
    // The page on top, as the shell shows it now.
    QQuickItem* page() { return _screen->page(); }

    // The conversation shown on the top page for that chat, once entering has finished; null
    // when it did not come.
    QQuickItem* feedOf(const QString& chatId);

    // The warnings the chat screens' QML printed since the rig was made (a binding loop, a
    // binding that read a property of null), one a line; empty when there were none.
    static std::string qmlWarnings();

private:
    QQuickItem* _openChat(const QString& address, const QString& chatId);

    std::unique_ptr<FakeRadioServer> _server;
    std::unique_ptr<ProviderContainer> _providers;
    std::unique_ptr<ChatContext> _context;
    std::unique_ptr<FeatureWindow> _screen;
    int _depth = 0;
    QtMessageHandler _previousHandler = nullptr;
};
