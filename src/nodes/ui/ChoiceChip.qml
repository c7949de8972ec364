import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit

// A checkable chip: outlined while off, filled with the secondary container while on, a check
// mark in front of a chosen chip.
AbstractButton {
    id: chip

    property bool chosen: false

    implicitHeight: 32
    implicitWidth: row.implicitWidth + 24
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: chosen
    Keys.onReturnPressed: chip.clicked()
    Keys.onEnterPressed: chip.clicked()

    background: Rectangle {
        radius: 8
        color: chip.chosen ? Theme.secondaryContainer : (chip.hovered ? Theme.surfaceContainerHigh : "transparent")
        border.width: chip.chosen ? 0 : 1
        border.color: Theme.outline
        FocusRing { visible: chip.visualFocus; radius: parent.radius }
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            Icon {
                visible: chip.chosen
                anchors.verticalCenter: parent.verticalCenter
                glyph: "\ue5ca"
                size: 16
                color: Theme.onSecondaryContainer
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: chip.text
                textFormat: Text.PlainText
                font.pixelSize: Theme.labelLarge
                color: chip.chosen ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
            }
        }
    }
}
