import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit

// A list row that acts: reached with Tab, run with a click, Enter or Space, announced as a
// button (or a check box when `checkable`), with a visible focus frame. Disabled rows neither act
// nor take focus, and are greyed as the tile greys them.
MeshTile {
    id: row

    property bool checkable: false
    property bool checked: false
    // Runs the row's action.
    signal activated()

    activeFocusOnTab: true
    tapAction: () => row.activated()
    // A check box row carries no chevron.
    trailing: checkable ? noChevron : null

    Component {
        id: noChevron
        Item { width: 1; height: 1 }
    }

    Accessible.role: checkable ? Accessible.CheckBox : Accessible.Button
    Accessible.name: subtitle !== "" ? title + ", " + subtitle : title
    Accessible.checkable: checkable
    Accessible.checked: checked
    Accessible.onPressAction: if (enabled) row.activated()
    Accessible.onToggleAction: if (enabled) row.activated()

    Keys.onReturnPressed: if (enabled) row.activated()
    Keys.onEnterPressed: if (enabled) row.activated()
    Keys.onSpacePressed: if (enabled) row.activated()

    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        radius: 8
        color: "transparent"
        border.width: 2
        border.color: Theme.primary
        visible: row.activeFocus
    }
}
