import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Chat

// Under the messages of a direct chat whose peer announced a public key that differs from the
// stored one: the warning and a way to the node's page, where the key can be looked at.
Rectangle {
    id: bar

    property real nodeNum: 0

    objectName: "keyMismatchBar"
    implicitHeight: Math.max(row.implicitHeight, 40) + 8
    color: Theme.surfaceContainer

    Rectangle { width: parent.width; height: 1; color: Theme.outlineVariant }

    // The icon, the text and the button centred; the text wraps when the bar is narrow.
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            glyph: ChatGlyphs.keyOff
            size: 14
            color: Theme.error
        }
        KitText {
            id: warning
            objectName: "keyMismatchText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(warningMetrics.advanceWidth + 2, bar.width - 32 - 14 - details.implicitWidth - 8)
            text: "Возникла проблема с открытым ключом этого контакта."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.bodySmall
            color: Theme.onSurface
            TextMetrics {
                id: warningMetrics
                font: warning.font
                text: warning.text
            }
        }
        TextButton {
            id: details
            objectName: "keyMismatchDetails"
            anchors.verticalCenter: parent.verticalCenter
            text: "Подробности..."
            onClicked: Navigation.openNode(bar.nodeNum)
        }
    }
}
