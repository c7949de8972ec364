import QtQuick
import QtQuick.Controls
import TarvoltMesh

// The radio's state at the top of the rail: a 12-pixel dot in the state's colour, named by its
// tooltip.
Item {
    id: dot

    readonly property string tooltip: ShellStatus.stateText
    readonly property color color: ShellStatus.stateColor

    width: 24
    height: 24

    Rectangle {
        anchors.centerIn: parent
        width: 12
        height: 12
        radius: 6
        color: dot.color
    }

    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered
    ToolTip.text: dot.tooltip
    ToolTip.delay: 500
}
