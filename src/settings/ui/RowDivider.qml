import QtQuick
import TarvoltMesh.Kit

// The divider above a row of a card, 16 pixels in from the left; hidden for the first row.
Rectangle {
    property bool first: false

    x: 16
    width: parent ? parent.width - 16 : 0
    height: first ? 0 : 1
    visible: !first
    color: Theme.outlineVariant
}
