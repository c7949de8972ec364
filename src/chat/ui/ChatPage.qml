import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Chat

// The chat tab: the list of channels and direct chats and, on a wide window, the open chat
// beside it. On a narrow window with a chat open, only the conversation, with a back button.
Page {
    id: page

    property string chatId
    // Set by the router for the placeholder's sake; unused here.
    property string address
    property bool hasBack: false
    // On a wide window the page shows the next chat chosen in its list itself (the router hands
    // it the chat id), so the list keeps its place.
    readonly property bool followsRoute: true

    readonly property bool wide: Kit.isWide(Window.width)

    title: "Чат"
    background: Rectangle { color: Theme.background }

    Loader {
        id: body
        anchors.fill: parent
        sourceComponent: !page.wide && page.chatId !== "" ? aloneFeed : split
    }

    Component {
        id: aloneFeed
        ChatFeed {
            chatId: page.chatId
            showBack: true
            onLeaveRequested: Navigation.back()
        }
    }

    Component {
        id: split
        SplitView {
            list: Component {
                ChatList {
                    openChatId: page.wide ? page.chatId : ""
                }
            }
            detail: page.chatId !== "" ? embeddedFeed : null
            placeholder: Component {
                // On the page's own background.
                Item {
                    EmptyState {
                        objectName: "chatPlaceholder"
                        anchors.fill: parent
                        glyph: ChatGlyphs.forum
                        message: "Выберите канал или диалог"
                    }
                }
            }
        }
    }

    Component {
        id: embeddedFeed
        ChatFeed {
            chatId: page.chatId
            showBack: false
            // Beside the list: the keyboard goes back to the open chat's row.
            onLeaveRequested: {
                const list = body.item ? body.item.listItem : null
                if (list) list.focusOpenChat()
            }
        }
    }
}
