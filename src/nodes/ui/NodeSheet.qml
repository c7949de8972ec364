import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import TarvoltMesh

// A modal sheet from the bottom of the window with a drag handle, as tall as its content and at
// most 85 % of the window; at most 640 px wide, centred.
Popup {
    id: sheet

    default property alias content: column.data

    parent: Overlay.overlay
    modal: true
    dim: true
    padding: 0
    width: parent ? Math.min(parent.width, 640) : 640
    height: Math.min(column.implicitHeight + 40, (parent ? parent.height : 800) * 0.85)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height * position : 0

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.primary
    Material.primary: Theme.primary
    Material.foreground: Theme.onSurface

    // How far the sheet is up: 1 when fully shown.
    property real position: 0
    enter: Transition { NumberAnimation { property: "position"; from: 0; to: 1; duration: Theme.animationMs } }
    exit: Transition { NumberAnimation { property: "position"; from: 1; to: 0; duration: Theme.animationMs } }

    background: Rectangle {
        color: Theme.surfaceContainerLow
        radius: 16
        Rectangle {
            width: parent.width
            height: 16
            anchors.bottom: parent.bottom
            color: parent.color
        }
        Rectangle {
            width: 32; height: 4; radius: 2
            anchors.horizontalCenter: parent.horizontalCenter
            y: 12
            color: Theme.onSurfaceVariant
            opacity: 0.4
        }
    }

    contentItem: Flickable {
        topMargin: 28
        contentHeight: column.implicitHeight + 12
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: column
            x: 20
            width: sheet.width - 40
            spacing: 8
        }
    }
}
