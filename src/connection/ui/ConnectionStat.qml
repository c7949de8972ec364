import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit

// One tile of the radio's figures: a small icon, the value on top (scaled down to fit) and the
// label below it.
Rectangle {
    id: stat

    property string glyph
    property string value
    property string label

    implicitHeight: 64
    Accessible.role: Accessible.StaticText
    Accessible.name: label + ": " + value
    radius: 12
    color: Theme.surfaceContainerHigh

    Column {
        anchors { fill: parent; leftMargin: 10; rightMargin: 10; topMargin: 8 }
        spacing: 2
        Row {
            width: parent.width
            spacing: 6
            Icon {
                id: icon
                anchors.verticalCenter: parent.verticalCenter
                glyph: stat.glyph
                size: 16
                color: Theme.primary
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                Accessible.ignored: true
                width: parent.width - icon.width - parent.spacing
                text: stat.value
                textFormat: Text.PlainText
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 10
                font.pixelSize: Theme.titleMedium
                font.weight: Font.Medium
                color: Theme.onSurface
            }
        }
        Label {
            width: parent.width
            Accessible.ignored: true
            text: stat.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: Theme.labelMedium
            color: Theme.onSurfaceVariant
        }
    }
}
