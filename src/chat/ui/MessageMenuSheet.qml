import QtQuick
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Chat

// The message menu: a bottom sheet over the entries the conversation fixed as it opened. Esc,
// a press beside it or a pull down on its handle dismiss it.
KitSheet {
    id: sheet

    property ConversationController conversation
    // The full picker behind "Другие эмодзи".
    readonly property EmojiPickerSheet emojiPicker: EmojiPickerSheet {
        parent: sheet.parent
        onPicked: emoji => {
            if (sheet.conversation)
                sheet.conversation.chooseMenuEntry(sheet.reactionEntry, emoji)
        }
    }
    // The menu entry whose reaction the picker chooses.
    property int reactionEntry: -1

    objectName: "messageMenu"
    maxHeightRatio: 0.8
    contentPadding: 0

    function choose(entry, emoji) {
        close()
        if (conversation)
            conversation.chooseMenuEntry(entry, emoji || "")
    }
    // "Другие эмодзи": the menu closes, the picker opens; an emoji picked there is sent as the
    // quick row's would be, a dismissed picker sends nothing.
    function pickMore(entry) {
        close()
        reactionEntry = entry
        emojiPicker.open()
    }

    Column {
        id: column
        width: parent ? parent.width : 0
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
