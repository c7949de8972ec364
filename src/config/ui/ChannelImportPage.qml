import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Config

// Importing a channel link: the link field with its error, the mode, the link's channels, how
// many slots the import uses, and "Сохранить" after a confirmation.
Page {
    id: page

    property string address
    property bool hasBack: true

    title: "Импортировать"
    background: Rectangle { color: Theme.background }
    header: AppBar { title: page.title; hasBack: page.hasBack }

    ChannelImportController {
        id: importer
        objectName: "importController"
        onToast: (text, kind) => kind === 2 ? Toasts.error(text) : kind === 1 ? Toasts.success(text) : Toasts.show(text)
        onConfirmRequested: (title, text) => {
            confirm.title = title
            confirm.text = text
            confirm.open()
        }
        onFinished: Navigation.back()
    }

    QuestionDialog {
        id: confirm
        objectName: "importConfirm"
        onAccepted: importer.confirm()
    }

    PageScroll {
        id: flick
        spacing: 16

        // One to four lines, then the link scrolls in the field.
        KitGrowingField {
            id: linkField
            objectName: "linkField"
            width: flick.column.width
            label: "URL канала"
            placeholderText: importer.hint
            errorText: importer.error
            trailingIconName: ManageGlyphs.paste
            trailingIconLabel: "Вставить"
            minimumLines: 1
            maximumLines: 4
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhMultiLine
            text: importer.text
            // Every edit reaches the controller; its own text coming back changes nothing.
            onTextChanged: if (text !== importer.text) importer.text = text
            onTrailingClicked: importer.paste()
            // A pasted text is measured before it enters the field.
            ownPaste: true
            onPasteRequested: importer.pasteInto(editor.selectionStart, editor.selectionEnd)
        }

        Column {
            visible: importer.hasLink
            width: flick.column.width
            spacing: 16

            SegmentedButton {
                id: modeChoice
                objectName: "modeChoice"
                width: parent.width
                model: ["Заменить каналы", "Добавить каналы"]
                // An add link can only be added.
                segmentsEnabled: [!importer.isAddLink, true]
                currentIndex: importer.add ? 1 : 0
                onActivated: index => {
                    importer.choose(index === 1)
                    // The choice stays the controller's, also when it refused this one.
                    Qt.callLater(() => modeChoice.currentIndex = Qt.binding(() => importer.add ? 1 : 0))
                }
            }

            KitText {
                width: parent.width
                text: importer.modeText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.onSurfaceVariant
            }

            SectionCard {
                width: parent.width
                Repeater {
                    model: importer.channels
                    MeshTile {
                        // The tile's own title, given by the row (a new property would hide it).
                        required title
                        required property bool locked
                        trailing: Component {
                            Icon {
                                glyph: locked ? ManageGlyphs.lock : ManageGlyphs.lockOpen
                                color: locked ? Theme.primary : Theme.onSurfaceVariant
                            }
                        }
                    }
                }
            }

            Label {
                objectName: "slotLine"
                visible: importer.slotLine !== ""
                width: parent.width
                text: importer.slotLine
                textFormat: Text.PlainText
                color: Theme.onSurface
            }
            WarningNote {
                objectName: "planError"
                visible: importer.planError !== ""
                width: parent.width
                text: importer.planError
            }

            FilledButton {
                objectName: "saveButton"
                text: "Сохранить"
                busy: importer.busy
                enabled: importer.canSave
                onClicked: importer.requestImport()
            }
        }
    }
}
