import QtQuick
import QtQuick.Controls
import TarvoltMesh

// A modal sheet from the bottom of the window with a drag handle, as tall as its content and at
// most 85 % of the window.
Drawer {
    id: sheet

    default property alias content: column.data

    edge: Qt.BottomEdge
    modal: true
    width: parent ? Math.min(parent.width, 640) : 640
    x: parent ? (parent.width - width) / 2 : 0
    height: Math.min(column.implicitHeight + 40, (parent ? parent.height : 800) * 0.85)
    background: Rectangle {
        color: Theme.surfaceContainerLow
        radius: 16
        Rectangle {
            width: 32; height: 4; radius: 2
            anchors.horizontalCenter: parent.horizontalCenter
            y: 12
            color: Theme.onSurfaceVariant
            opacity: 0.4
        }
    }

    Flickable {
        anchors.fill: parent
        anchors.topMargin: 28
        contentHeight: column.implicitHeight + 12
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: column
            x: 20
            width: parent.width - 40
            spacing: 8
        }
    }
}
