import QtQuick
import QtQuick.Templates as T
import TarvoltMesh.Kit

// A choice chip: outlined while off, filled with the secondary container and a check mark in
// front of its label while chosen. It does not change `chosen` itself: a click (the pointer,
// Space, Enter, a screen reader's press or toggle) says that the user picked it, and whoever shows
// the chip sets `chosen` from what was picked. A screen reader hears a check box with the label,
// checked while chosen.
T.CheckBox {
    id: chip

    property bool chosen: false
    checked: chosen
    // A pick does not tick the box: `chosen` does.
    nextCheckState: function() { return checkState }

    implicitHeight: 32
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    leftPadding: chosen ? 8 : 16
    rightPadding: 16
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    font.pixelSize: Theme.labelLarge

    readonly property color labelColor: chosen ? Theme.onSecondaryContainer : Theme.onSurfaceVariant

    Accessible.name: text
    Accessible.checkable: true
    Accessible.onPressAction: if (enabled) chip.clicked()
    Accessible.onToggleAction: if (enabled) chip.clicked()

    Keys.onReturnPressed: event => { if (enabled) chip.clicked(); event.accepted = true }
    Keys.onEnterPressed: event => { if (enabled) chip.clicked(); event.accepted = true }

    background: Rectangle {
        radius: 8
        color: chip.chosen ? Theme.secondaryContainer : "transparent"
        border.width: chip.chosen ? 0 : 1
        border.color: Theme.outline

        // The state layer: hover and press tint the chip with its label's colour.
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: chip.labelColor
            opacity: chip.pressed ? 0.12 : chip.hovered ? 0.08 : 0
        }
        FocusRing { visible: chip.visualFocus; radius: parent.radius }
    }

    indicator: null
    contentItem: Row {
        spacing: 8
        Icon {
            visible: chip.chosen
            anchors.verticalCenter: parent.verticalCenter
            glyph: Icons.check
            size: 18
            color: chip.labelColor
        }
        Text {
            objectName: "chipLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.text
            textFormat: Text.PlainText
            font: chip.font
            color: chip.labelColor
        }
    }
}
