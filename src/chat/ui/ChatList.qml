import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Chat

// The list pane: channels under "Каналы", direct chats under "Личные", each with its unread
// badge; a mirror-only channel can be hidden, a direct chat deleted.
Page {
    id: pane

    // The chat shown beside the list (highlighted); empty for none.
    property string openChatId

    readonly property var channels: ChatUi.chat ? ChatUi.chat.channels : null
    readonly property var conversations: ChatUi.chat ? ChatUi.chat.conversations : null
    readonly property int channelCount: channels ? channels.count : 0
    readonly property int directCount: conversations ? conversations.count : 0

    // Puts the keyboard on the open chat's row (the list's first row when it is not shown).
    function focusOpenChat() {
        const rows = [list.contentItem]
        let first = null
        while (rows.length > 0) {
            const item = rows.shift()
            if (item.activeFocusOnTab && item.visible && item.selected !== undefined) {
                if (item.selected) {
                    item.forceActiveFocus(Qt.OtherFocusReason)
                    return
                }
                if (!first) first = item
            }
            for (let i = 0; i < item.children.length; ++i) rows.push(item.children[i])
        }
        if (first) first.forceActiveFocus(Qt.OtherFocusReason)
    }

    // What a screen reader calls the pane.
    title: "Чат"
    // It stands on the chat page, whose background has the same colour.
    background: null
    header: AppBar { title: pane.title }

    BusySpinner {
        anchors.centerIn: parent
        width: 36
        height: 36
        label: "Загрузка"
        running: visible
        visible: !!pane.channels && !pane.channels.ready && pane.channels.error === ""
    }

    EmptyState {
        objectName: "chatListError"
        anchors.fill: parent
        visible: !!pane.channels && pane.channels.error !== ""
        glyph: ChatGlyphs.errorOutline
        message: pane.channels ? pane.channels.error : ""
    }

    EmptyState {
        objectName: "chatListEmpty"
        anchors.fill: parent
        visible: !!pane.channels && pane.channels.ready && pane.channels.error === ""
                 && pane.channelCount === 0 && pane.directCount === 0
        glyph: ChatGlyphs.forum
        message: "Каналы появятся после подключения к ноде."
    }

    ListView {
        id: list
        objectName: "chatList"
        anchors.fill: parent
        visible: !!pane.channels && pane.channels.ready && (pane.channelCount > 0 || pane.directCount > 0)
        clip: true
        model: ChatUi.directChats
        ScrollBar.vertical: ScrollBar {}

        // Opens where the chat list was left and keeps that place for the next list made. No row
        // is current, so the first layout does not bring one into view.
        currentIndex: -1
        property bool placed: false
        readonly property real topY: originY
        readonly property real lastY: Math.max(topY, originY + contentHeight - height)
        function place() {
            if (placed || !visible || height <= 0 || contentHeight <= 0)
                return
            const wanted = topY + ChatUi.listPlace
            contentY = Math.min(lastY, wanted)
            // Rows still arriving may make room for the rest.
            if (contentY >= wanted - 0.5 || moving)
                placed = true
        }
        onContentHeightChanged: place()
        onHeightChanged: place()
        onVisibleChanged: {
            // Shown again (the page above it closed): the place the other list left.
            if (!visible)
                placed = false
            place()
        }
        Component.onCompleted: place()
        onMovementStarted: placed = true
        onContentYChanged: {
            if (placed && visible)
                ChatUi.listPlace = contentY - topY
        }

        header: Column {
            width: list.width

            SectionTitle {
                visible: pane.channelCount > 0
                text: "Каналы"
            }
            Repeater {
                model: pane.channels
                delegate: MeshTile {
                    required property string chatId
                    required property string name
                    required property int channelIndex
                    required property bool primary
                    required property real unread

                    objectName: "channelRow"
                    width: list.width
                    title: name
                    subtitle: ChatUi.channelSubtitle(channelIndex, primary)
                    selected: pane.openChatId === chatId
                    Accessible.description: pane.spoken([subtitle, pane.unreadWords(unread)])
                    leading: Component {
                        Rectangle {
                            width: 40
                            height: 40
                            radius: 20
                            color: Theme.primaryContainer
                            Label {
                                anchors.centerIn: parent
                                visible: channelIndex >= 0
                                text: channelIndex
                                font.pixelSize: Theme.titleMedium
                                color: Theme.onPrimaryContainer
                            }
                            Icon {
                                anchors.centerIn: parent
                                visible: channelIndex < 0
                                glyph: ChatGlyphs.cloud
                                size: 22
                                color: Theme.onPrimaryContainer
                            }
                        }
                    }
                    trailing: Component { UnreadBadge { count: unread } }
                    tapAction: function() { Navigation.replace(ChatUi.location(chatId)) }
                    longPressAction: channelIndex < 0 ? function() { pane.askHide(chatId, name) } : null
                }
            }
            SectionTitle {
                visible: pane.directCount > 0
                text: "Личные"
            }
        }

        delegate: MeshTile {
            id: direct
            required property string chatId
            required property real peer
            required property string lastBody
            required property bool lastOutgoing
            required property real unread
            required property string peerTitle
            required property string peerShortName
            required property bool directOpen

            objectName: "directRow"
            width: list.width
            title: peerTitle
            subtitle: ChatUi.directSubtitle(lastBody, lastOutgoing)
            selected: pane.openChatId === chatId
            // What the lock and the badge show, for a screen reader.
            Accessible.description: pane.spoken([subtitle,
                                                 direct.directOpen ? "Зашифровано" : "Нет ключа — не зашифровано",
                                                 pane.unreadWords(unread)])
            leading: Component {
                NodeAvatar {
                    nodeNum: direct.peer
                    shortName: direct.peerShortName
                    size: 40
                }
            }
            trailing: Component {
                Row {
                    spacing: 8
                    // Closed and green, or open and amber: the same opaque colours in every theme.
                    Icon {
                        id: rowLock
                        objectName: "directLock"
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: direct.directOpen ? ChatGlyphs.lock : ChatGlyphs.lockOpen
                        size: 18
                        color: direct.directOpen ? "#34A853" : "#F29900"
                        HoverHandler { id: lockHover }
                        Loader {
                            active: lockHover.hovered
                            sourceComponent: KitToolTip {
                                parent: rowLock
                                text: direct.directOpen ? "Зашифровано" : "Нет ключа — не зашифровано"
                                visible: true
                            }
                        }
                    }
                    UnreadBadge {
                        anchors.verticalCenter: parent.verticalCenter
                        count: direct.unread
                    }
                }
            }
            tapAction: function() { Navigation.replace(ChatUi.location(chatId)) }
            longPressAction: function() { pane.askDelete(peer, direct.title) }
        }
    }

    // A row's second line, lock and unread count, as one description.
    function spoken(parts) {
        return parts.filter(part => part !== "").join(", ")
    }
    function unreadWords(count) {
        return count > 0 ? "непрочитанных: " + count : ""
    }

    // A small title (14 px, medium weight) in the primary colour.
    component SectionTitle: Label {
        width: parent ? parent.width : 0
        leftPadding: 16
        topPadding: 16
        bottomPadding: 4
        textFormat: Text.PlainText
        font.pixelSize: 14
        font.weight: Font.Medium
        color: Theme.primary
    }

    Component {
        id: dialogComponent
        QuestionDialog { destroyOnClose: true }
    }

    // Hiding a channel known only from the mirror.
    function askHide(key, name) {
        const dialog = dialogComponent.createObject(pane, {
            objectName: "hideChannelDialog",
            title: "Скрыть канал «" + name + "»?",
            text: "Его сообщения из зеркала удалятся и больше не будут загружаться. Вернуть канал можно в настройках зеркала.",
            answers: [{ text: "Отмена", value: 0 }, { text: "Скрыть", value: 1, filled: true }]
        })
        dialog.answered.connect(function(answer) { if (answer === 1) ChatUi.hideChannel(key) })
        dialog.open()
    }

    // Deleting a direct conversation from this device.
    function askDelete(peer, name) {
        const dialog = dialogComponent.createObject(pane, {
            objectName: "deleteDirectDialog",
            title: "Удалить переписку с «" + name + "»?",
            text: "Все сообщения этого чата удалятся с этого устройства. У собеседника они останутся.",
            answers: [{ text: "Отмена", value: 0 }, { text: "Удалить", value: 1, filled: true, destructive: true }]
        })
        dialog.answered.connect(function(answer) { if (answer === 1) ChatUi.deleteDirect(peer) })
        dialog.open()
    }
}
