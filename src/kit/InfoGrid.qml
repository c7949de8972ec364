import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit

// Label and value pairs two to a row, each cell half the width; a value in the cell's colour or
// the primary colour. Cells: [label, value, colour or undefined].
Grid {
    id: grid

    property var cells: []

    columns: 2
    rowSpacing: 8
    columnSpacing: 0

    Repeater {
        model: grid.cells
        delegate: Column {
            id: cell
            required property var modelData
            width: Math.floor(grid.width / 2)
            spacing: 2

            Label {
                width: parent.width - 8
                text: cell.modelData[0]
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.labelSmall
                font.weight: Font.Medium
                color: Theme.onSurfaceVariant
            }
            TextEdit {
                width: parent.width - 8
                readOnly: true
                selectByMouse: true
                wrapMode: Text.Wrap
                text: cell.modelData[1]
                textFormat: Text.PlainText
                font.pixelSize: Theme.bodyMedium
                font.weight: Font.DemiBold
                color: cell.modelData.length > 2 && cell.modelData[2] ? cell.modelData[2] : Theme.primary
                selectionColor: Theme.primaryContainer
                selectedTextColor: Theme.onPrimaryContainer
            }
        }
    }
}
