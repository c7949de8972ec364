import QtQuick
import TarvoltMesh.Kit

// The list beside its detail in wide windows: the list at 30 % of the window (260 to 380
// pixels), a divider, and the detail or, without one, the placeholder in the rest. Narrow
// windows show the list alone.
Item {
    id: split

    property Component list
    property Component detail
    property Component placeholder

    readonly property bool wide: Kit.isWide(Window.width)
    readonly property int listWidth: wide ? Kit.splitListWidth(Window.width) : width
    // The list pane's item, once made.
    readonly property Item listItem: listPane.item

    Loader {
        id: listPane
        objectName: "listPane"
        width: split.listWidth
        height: split.height
        sourceComponent: split.list
    }

    Rectangle {
        visible: split.wide
        x: split.listWidth
        width: 1
        height: split.height
        color: Theme.outlineVariant
    }

    Loader {
        objectName: "detailPane"
        active: split.wide
        visible: active
        x: split.listWidth + 1
        width: Math.max(0, split.width - split.listWidth - 1)
        height: split.height
        sourceComponent: split.detail ? split.detail : split.placeholder
    }
}
