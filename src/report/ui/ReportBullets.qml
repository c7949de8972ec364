import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit

// Lines marked with "•".
Column {
    id: bullets

    property var lines: []

    width: parent ? parent.width : implicitWidth
    topPadding: 12
    bottomPadding: 12
    spacing: 8

    Repeater {
        model: bullets.lines
        Row {
            required property string modelData
            x: 16
            width: bullets.width - 32
            Label {
                id: mark
                text: "•  "
                font.pixelSize: Theme.bodyMedium
                color: Theme.onSurface
            }
            KitText {
                width: parent.width - mark.width
                text: modelData
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.bodyMedium
                color: Theme.onSurface
            }
        }
    }
}
