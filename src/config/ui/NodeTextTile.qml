import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh
import TarvoltMesh.Config

// A text the node keeps apart from its configuration (ringtone, canned messages), edited with a
// length counter and saved on its own.
SectionCard {
    id: tile

    property alias textKey: text.textKey
    required property Page page

    title: text.title

    NodeTextTileController {
        id: text
        onReplaced: if (area.text !== text.content) area.text = text.content
        onToast: (message, kind) => { if (tile.page.visible) Toasts.show(message, kind) }
    }

    Column {
        width: tile.width
        padding: 16
        spacing: 8

        ScrollView {
            width: parent.width - 32
            height: Math.min(Math.max(area.implicitHeight, 96), 200)
            TextArea {
                id: area
                objectName: "nodeText_" + text.textKey
                placeholderText: text.title
                wrapMode: TextArea.Wrap
                textFormat: TextEdit.PlainText
                enabled: !text.busy
                Accessible.name: text.title
                onTextChanged: text.edit(area.text)
            }
        }
        RowLayout {
            width: parent.width - 32
            Label {
                Layout.fillWidth: true
                text: text.error !== "" ? text.error : text.help
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
                font.pixelSize: Theme.bodySmall
                color: text.error !== "" ? Theme.error : Theme.outline
            }
            Label {
                objectName: "nodeTextCounter"
                Layout.alignment: Qt.AlignTop
                text: text.counter
                textFormat: Text.PlainText
                font.pixelSize: Theme.bodySmall
                color: text.error !== "" ? Theme.error : Theme.onSurfaceVariant
            }
        }
        Item {
            width: parent.width - 32
            height: saveText.implicitHeight
            FilledButton {
                id: saveText
                objectName: "saveNodeText"
                anchors.right: parent.right
                text: "Сохранить"
                enabled: text.canSave
                onClicked: text.save()
            }
        }
    }
}
