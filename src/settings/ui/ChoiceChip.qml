import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Settings

// A choice chip: outlined, filled with the secondary container when selected.
AbstractButton {
    id: chip

    property bool selected: false

    implicitHeight: 32
    implicitWidth: label.implicitWidth + (selected ? 44 : 32)
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: selected

    background: Rectangle {
        radius: 8
        color: chip.selected ? Theme.secondaryContainer
             : chip.hovered ? Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.08) : "transparent"
        border.width: chip.selected ? 0 : 1
        border.color: Theme.outline
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: 11
            color: "transparent"
            border.width: 2
            border.color: Theme.primary
            visible: chip.visualFocus
        }
    }
    contentItem: Row {
        spacing: 4
        leftPadding: chip.selected ? 8 : 16
        Icon {
            visible: chip.selected
            anchors.verticalCenter: parent.verticalCenter
            glyph: SettingsGlyphs.check
            size: 18
            color: Theme.onSecondaryContainer
        }
        Label {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            text: chip.text
            textFormat: Text.PlainText
            font.pixelSize: Theme.labelLarge
            color: chip.selected ? Theme.onSecondaryContainer : Theme.onSurface
        }
    }
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
}
