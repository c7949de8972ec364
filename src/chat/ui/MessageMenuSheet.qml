import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import TarvoltMesh
import TarvoltMesh.Chat

// The message menu: a bottom sheet over the entries the conversation fixed as it opened.
Drawer {
    id: sheet

    property ConversationController conversation

    // The drawer spans the window, so that all the page above it is dimmed; the sheet itself
    // stands in its middle, at most 640 wide.
    readonly property real sheetWidth: Math.min(width, 640)

    objectName: "messageMenu"
    // Popups stand in the window's overlay, outside the page's Material settings.
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.primary
    Material.primary: Theme.primary
    Material.foreground: Theme.onSurface
    // The page behind is darkened in every theme (the dark style's own dim would lighten it).
    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.4)
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }
    edge: Qt.BottomEdge
    modal: true
    // Opened by the program only: a drag up from the window's bottom edge must not open it.
    dragMargin: 0
    width: parent ? parent.width : 640
    height: Math.min(column.implicitHeight + 24, (parent ? parent.height : 800) * 0.8)
    background: Item {
        // A press beside the sheet dismisses it, as one on the dimmed page does.
        MouseArea {
            anchors.fill: parent
            onPressed: mouse => {
                if (Math.abs(mouse.x - width / 2) > sheet.sheetWidth / 2)
                    sheet.close()
                else
                    mouse.accepted = false
            }
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: sheet.sheetWidth
            height: parent.height
            color: Theme.surfaceContainerLow
            radius: 28
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: parent.radius; color: parent.color }
        }
    }

    function choose(entry, emoji) {
        close()
        if (conversation)
            conversation.chooseMenuEntry(entry, emoji || "")
    }
    // "Другие эмодзи": the menu closes, the picker opens; an emoji picked there is sent as the
    // quick row's would be, a dismissed picker sends nothing.
    function pickMore(entry) {
        close()
        emojiPicker.reactionEntry = entry
        emojiPicker.open()
    }

    EmojiPickerSheet {
        id: emojiPicker
        property int reactionEntry: -1
        parent: sheet.parent
        onPicked: emoji => {
            if (sheet.conversation)
                sheet.conversation.chooseMenuEntry(reactionEntry, emoji)
        }
    }

    Flickable {
        anchors.horizontalCenter: parent.horizontalCenter
        width: sheet.sheetWidth
        height: parent.height
        contentHeight: column.implicitHeight + 24
        clip: true
        Column {
            id: column
            width: parent.width
            topPadding: 12
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 32
                height: 4
                radius: 2
                color: Theme.onSurfaceVariant
                opacity: 0.4
            }
            Item { width: 1; height: 8 }
            Repeater {
                model: sheet.conversation ? sheet.conversation.menu : null
                delegate: Loader {
                    id: entry
                    required property int index
                    required property string kind
                    required property string title
                    required property string value
                    required property var emoji
                    width: column.width
                    sourceComponent: kind === "reactions" ? reactionsRow
                                   : kind === "divider" ? divider
                                   : kind === "identifier" ? identifierRow : actionRow

                    Component {
                        id: reactionsRow
                        GridLayout {
                            objectName: "quickReactions"
                            columns: 6
                            columnSpacing: 0
                            rowSpacing: 0
                            Repeater {
                                model: entry.emoji
                                EmojiButton {
                                    required property string modelData
                                    Layout.fillWidth: true
                                    Layout.preferredHeight: 52
                                    emoji: modelData
                                    onClicked: sheet.choose(entry.index, modelData)
                                }
                            }
                            IconButton {
                                objectName: "moreEmoji"
                                Layout.fillWidth: true
                                Layout.preferredHeight: 52
                                icon.name: ChatGlyphs.addReaction
                                tint: Theme.onSurfaceVariant
                                hint: entry.title
                                Accessible.name: entry.title
                                onClicked: sheet.pickMore(entry.index)
                            }
                        }
                    }
                    Component {
                        id: divider
                        Rectangle { height: 1; color: Theme.outlineVariant }
                    }
                    Component {
                        id: actionRow
                        SheetRow {
                            objectName: "menuEntry_" + entry.kind
                            text: entry.title
                            glyph: entry.kind === "reply" ? ChatGlyphs.reply
                                 : entry.kind === "retry" ? ChatGlyphs.refresh : ChatGlyphs.contentCopy
                            onClicked: sheet.choose(entry.index)
                        }
                    }
                    Component {
                        id: identifierRow
                        SheetRow {
                            objectName: "menuIdentifier"
                            text: entry.title
                            detail: entry.value
                            monospaceDetail: true
                            glyph: ChatGlyphs.tag
                            onClicked: sheet.choose(entry.index)
                        }
                    }
                }
            }
        }
    }
}
