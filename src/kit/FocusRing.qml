import QtQuick
import TarvoltMesh.Kit

// The ring around a control that has the keyboard focus: 2 pixels in the primary colour, 2
// pixels outside the control's shape. Placed inside the control's background.
Rectangle {
    property real gap: 2

    x: -gap - border.width
    y: -gap - border.width
    width: parent.width + 2 * (gap + border.width)
    height: parent.height + 2 * (gap + border.width)
    color: "transparent"
    border.width: 2
    border.color: Theme.primary
    Accessible.ignored: true
}
