import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Nodes

// Which facts a node row shows: a live preview row and one switch per field, each stored at once.
KitSheet {
    id: sheet

    NodeLayoutController { id: vm }

    // A small title: 14 px, medium weight.
    Label {
        objectName: "layoutHeading"
        text: "Вид строки ноды"
        font.pixelSize: 14
        font.weight: Font.Medium
        color: Theme.onSurface
    }
    Rectangle {
        visible: vm.previewNode >= 0
        width: parent.width
        height: preview.implicitHeight
        radius: 12
        color: Theme.surfaceContainerHigh
        // The preview row exists only while the sheet is shown: a closed sheet does not redraw
        // a row on every change of the node list.
        Loader {
            id: preview
            width: parent.width
            active: sheet.visible
            sourceComponent: NodeTile { nodeNum: Math.max(0, vm.previewNode) }
        }
    }
    Repeater {
        model: vm.fields
        KitSwitch {
            required property var modelData
            width: parent.width
            text: modelData.label
            checked: modelData.shown
            onToggled: vm.setFieldShown(modelData.name, checked)
        }
    }
}
