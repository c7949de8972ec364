import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import TarvoltMesh.Kit
import TarvoltMesh.Chat

// One entry of a bottom sheet's list: an icon, its text and, below, an optional second line;
// hover, press and keyboard focus drawn in the theme's tones. A button to screen readers (an
// item delegate would say "list item", whatever role it is given).
T.AbstractButton {
    id: control

    property string glyph
    property string detail
    property bool monospaceDetail: false

    implicitWidth: 320
    implicitHeight: detail !== "" ? 56 : 48
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    leftPadding: 56
    rightPadding: 16

    Accessible.role: Accessible.Button
    Accessible.name: detail !== "" ? text + ": " + detail : text
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    // The text stands in the middle of the row, one line or two.
    contentItem: Item {
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            spacing: 0
            Label {
                width: parent.width
                text: control.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: control.detail !== "" ? Theme.bodyMedium : Theme.bodyLarge
                color: Theme.onSurface
            }
            Label {
                visible: control.detail !== ""
                width: parent.width
                text: control.detail
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: control.monospaceDetail ? "monospace" : font.family
                font.pixelSize: Theme.bodySmall
                color: Theme.onSurfaceVariant
            }
        }
    }

    Icon {
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        visible: control.glyph !== ""
        glyph: control.glyph
        size: 22
        color: Theme.onSurfaceVariant
    }

    background: Item {
        Rectangle {
            objectName: "hoverLayer"
            anchors.fill: parent
            color: Theme.onSurface
            opacity: control.pressed ? 0.12 : control.hovered ? 0.08 : 0
        }
        FocusRing {
            visible: control.visualFocus
            gap: -2
            radius: 4
        }
    }
}
