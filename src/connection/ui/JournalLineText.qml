import QtQuick
import TarvoltMesh.Kit

// One line of the journal's list: its time and text in 12-point monospace, in its kind's colour
// (app lines primary, radio lines muted, node lines plain, error lines the error colour). The part
// of the selected span on this line is filled; where the keys stand, the line is framed and the
// cursor drawn at its place. The text is read-only and takes neither the pointer nor the keys: the
// list's pointer area and keys make the selection, this line shows its share and tells where a
// point falls in its text (positionAt).
TextEdit {
    id: line

    required property int index
    // TextEdit's own property, filled from the model's role of that name.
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
    // The boxes the selected part fills, in the line's coordinates: the rest of its first row of
    // text, the rows between, the start of its last (to the right edge where the line break is
    // selected). Laid out again with the width and the text.
    readonly property var selectedBoxes: selected && width > 0 && text.length >= 0 && contentHeight > 0
                                         ? boxesOf(selectedFrom, selectedTo) : []

    objectName: "journalLine"
    leftPadding: 12
    rightPadding: 12
    textFormat: TextEdit.PlainText
    wrapMode: TextEdit.Wrap
    readOnly: true
    selectByMouse: false
    selectByKeyboard: false
    activeFocusOnPress: false
    activeFocusOnTab: false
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

    function boxesOf(from, to) {
        const first = positionToRectangle(Math.min(from, length))
        const last = positionToRectangle(Math.min(to, length))
        const left = leftPadding
        const right = width - rightPadding
        const end = to > length ? right : last.x
        if (first.y === last.y)
            return [Qt.rect(first.x, first.y, Math.max(0, end - first.x), first.height)]
        const boxes = [Qt.rect(first.x, first.y, Math.max(0, right - first.x), first.height)]
        const between = last.y - (first.y + first.height)
        if (between > 0)
            boxes.push(Qt.rect(left, first.y + first.height, right - left, between))
        boxes.push(Qt.rect(left, last.y, Math.max(0, end - left), last.height))
        return boxes
    }

    Repeater {
        model: line.selectedBoxes
        Rectangle {
            required property rect modelData
            z: -1
            x: modelData.x
            y: modelData.y
            width: modelData.width
            height: modelData.height
            color: Theme.primaryContainer
        }
    }
    Rectangle {
        anchors.fill: parent
        visible: line.current
        color: "transparent"
        border.width: 1
        border.color: Theme.primary
    }
    // The cursor.
    Rectangle {
        readonly property rect box: line.current && line.width > 0 && line.text.length >= 0
                                    ? line.positionToRectangle(Math.min(line.caret, line.length)) : Qt.rect(0, 0, 0, 0)
        visible: line.current
        x: box.x
        y: box.y
        width: 2
        height: box.height
        color: Theme.primary
    }
}
