import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Config

// A text the node keeps apart from its configuration (ringtone, canned messages), edited with a
// length counter and saved on its own.
SectionCard {
    id: tile

    property alias textKey: nodeText.textKey
    required property Page page

    title: nodeText.title

    NodeTextTileController {
        id: nodeText
        onReplaced: if (area.text !== nodeText.content) area.text = nodeText.content
        onToast: (message, kind) => { if (tile.page.visible) Toasts.show(message, kind) }
    }

    Column {
        width: tile.width
        padding: 16
        spacing: 8

        ScrollView {
            width: parent.width - 32
            height: Math.min(Math.max(area.implicitHeight, 96), 200)
            KitTextArea {
                id: area
                objectName: "nodeText_" + nodeText.textKey
                // Named by its label above it; its help stays under it.
                label: nodeText.title
                minimumLines: 3
                textFormat: TextEdit.PlainText
                enabled: !nodeText.busy
                Accessible.name: nodeText.title
                onTextChanged: nodeText.edit(area.text)
            }
        }
        RowLayout {
            width: parent.width - 32
            KitText {
                Layout.fillWidth: true
                text: nodeText.error !== "" ? nodeText.error : nodeText.help
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
                font.pixelSize: Theme.bodySmall
                color: nodeText.error !== "" ? Theme.error : Theme.onSurfaceVariant
            }
            Label {
                objectName: "nodeTextCounter"
                Layout.alignment: Qt.AlignTop
                text: nodeText.counter
                textFormat: Text.PlainText
                font.pixelSize: Theme.bodySmall
                color: nodeText.error !== "" ? Theme.error : Theme.onSurfaceVariant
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
                enabled: nodeText.canSave
                onClicked: nodeText.save()
            }
        }
    }
}
