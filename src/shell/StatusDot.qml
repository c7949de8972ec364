import QtQuick
import TarvoltMesh
import TarvoltMesh.Kit

// The radio's state at the top of the rail: a 12-pixel dot in the state's colour, named by its
// tooltip.
Item {
    id: dot

    readonly property string tooltip: ShellStatus.stateText
    // The state's own colour, made only as much darker (or lighter) as the rail needs for the dot
    // to be seen at 3:1: amber and grey are too faint on the light theme's rail otherwise.
    readonly property color color: Kit.readableOn(ShellStatus.stateColor, Theme.bar, 3.0)

    width: 24
    height: 24

    Rectangle {
        anchors.centerIn: parent
        width: 12
        height: 12
        radius: 6
        color: dot.color
    }

    Accessible.role: Accessible.StaticText
    Accessible.name: dot.tooltip

    HoverHandler { id: hover }
    Loader {
        active: hover.hovered && dot.tooltip !== ""
        sourceComponent: KitToolTip {
            parent: dot
            text: dot.tooltip
            visible: true
            delay: 500
        }
    }
}
