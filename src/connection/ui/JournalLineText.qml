import QtQuick
import TarvoltMesh.Kit
import TarvoltMesh.Connection

// One line of the journal's list: its time and text in 12-point monospace, in its kind's colour
// (app lines primary, radio lines muted, node lines plain, error lines the error colour). The part
// of the selected span on this line is filled; where the keys stand, the line is framed and the
// cursor drawn at its place. It is a plain text item, as cheap as a label to draw and to reuse
// while the list scrolls: the list's pointer area and keys make the selection, this line shows its
// share and tells where a point falls in its text (positionAt), the places of its characters worked
// out from its text's layout (JournalLineLayout).
Text {
    id: line

    required property int index
    // Text's own property, filled from the model's role of that name.
    required text
    required property string kind
    // The selected part of the text, from one column to another (past the text's end: its line
    // break too); −1 while none of it is selected.
    property int selectedFrom: -1
    property int selectedTo: -1
    // The cursor's column while the keys stand on this line, −1 otherwise.
    property int caret: -1
    readonly property bool current: caret >= 0
    readonly property bool selected: selectedFrom >= 0 && selectedTo > selectedFrom
    readonly property real textWidth: width - leftPadding - rightPadding
    // The boxes the selected part fills, in the line's coordinates: the rest of its first row of
    // text, the rows between, the start of its last (to the right edge where the line break is
    // selected). Laid out again with the width and the text.
    readonly property var selectedBoxes: selected && textWidth > 0
                                         ? JournalLineLayout.selectedBoxes(text, font, textWidth, selectedFrom, selectedTo)
                                           .map(box => Qt.rect(box.x + leftPadding, box.y + topPadding, box.width, box.height))
                                         : []

    objectName: "journalLine"
    leftPadding: 12
    rightPadding: 12
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    font.family: "DejaVu Sans Mono"
    font.pointSize: 12
    color: kind === "app" ? Theme.primary
         : kind === "radio" ? Theme.onSurfaceVariant
         : kind === "error" ? Theme.error : Theme.onSurface
    Accessible.role: Accessible.ListItem
    Accessible.name: text
    Accessible.selectable: true
    Accessible.selected: selected
    // The selected part, when it is not the whole line.
    Accessible.description: selected && (selectedFrom > 0 || selectedTo < text.length)
                            ? text.slice(selectedFrom, Math.min(selectedTo, text.length)) : ""

    // The column at a point of the line.
    function positionAt(x, y) {
        return JournalLineLayout.columnAt(text, font, textWidth, Qt.point(x - leftPadding, y - topPadding))
    }
    // The cursor's box at a column, in the line's coordinates.
    function positionToRectangle(column) {
        const box = JournalLineLayout.cursorBox(text, font, textWidth, column)
        return Qt.rect(box.x + leftPadding, box.y + topPadding, box.width, box.height)
    }

    // The fill of the selected part, made only for a line that has one.
    Loader {
        z: -1
        anchors.fill: parent
        active: line.selected
        sourceComponent: Repeater {
            model: line.selectedBoxes
            Rectangle {
                required property rect modelData
                x: modelData.x
                y: modelData.y
                width: modelData.width
                height: modelData.height
                color: Theme.primaryContainer
            }
        }
    }
    // The frame and the cursor, shown while the keys stand on this line (they go from line to line
    // at every key, so they stay made).
    Rectangle {
        anchors.fill: parent
        visible: line.current
        color: "transparent"
        border.width: 1
        border.color: Theme.primary
    }
    Rectangle {
        readonly property rect box: line.current && line.textWidth > 0
                                    ? line.positionToRectangle(line.caret) : Qt.rect(0, 0, 0, 0)
        visible: line.current
        x: box.x
        y: box.y
        width: 2
        height: box.height
        color: Theme.primary
    }
}
