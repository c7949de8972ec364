import QtQuick
import TarvoltMesh.Connection

// The pointer over the journal's list: a press puts the cursor at the character under it (Shift:
// carries the selection there), a drag carries the selection over the text, scrolling while the
// pointer is above or below the list; the right button asks for the copy menu, keeping a selection
// it falls in. It lies over the view, not in its scrolling content; the wheel and the scroll bar
// scroll.
MouseArea {
    id: pointer

    required property ListView list
    required property JournalSelection textSelection
    property real lastX: 0
    property real lastY: 0

    // The right button, at a point of the list.
    signal menuAsked(real x, real y)
    // The scrolling of a drag beyond the list's ends: the user's scrolling.
    signal edgeScrollStarted()
    signal edgeScrollEnded()

    objectName: "journalPointer"
    parent: list
    z: 1
    anchors.fill: parent
    acceptedButtons: Qt.LeftButton | Qt.RightButton
    preventStealing: true

    // The row at a height of the view: the nearest row above or below when the point is past
    // either end.
    function rowAt(y) {
        const row = list.indexAt(list.width / 2, list.contentY + y)
        if (row >= 0)
            return row
        if (y <= 0 || list.contentY + y < list.originY + 4)
            return Math.max(0, list.indexAt(list.width / 2, list.contentY + 1))
        return list.count - 1
    }
    // The place of the text at a point of the view (a point beyond the view stands on its edge):
    // its row and the column its line's text gives for the point; above the first line its start,
    // below the last its end.
    function placeAt(x, y) {
        y = Math.max(0, Math.min(list.height - 1, y))
        const row = rowAt(y)
        const item = list.itemAtIndex(row)
        if (!item)
            return { row: row, column: 0 }
        const at = pointer.mapToItem(item, x, y)
        if (row === 0 && at.y < 0)
            return { row: row, column: 0 }
        if (row === list.count - 1 && at.y > item.height)
            return { row: row, column: item.text.length }
        return { row: row, column: item.positionAt(at.x, at.y) }
    }

    onPressed: mouse => {
        list.forceActiveFocus()
        const place = placeAt(mouse.x, mouse.y)
        if (mouse.button === Qt.RightButton) {
            if (!textSelection.contains(place.row, place.column))
                textSelection.press(place.row, place.column, false)
            menuAsked(mouse.x, mouse.y)
            return
        }
        lastX = mouse.x
        lastY = mouse.y
        textSelection.press(place.row, place.column, (mouse.modifiers & Qt.ShiftModifier) !== 0)
    }
    onPositionChanged: mouse => {
        if (!(pressedButtons & Qt.LeftButton))
            return
        lastX = mouse.x
        lastY = mouse.y
        const place = placeAt(mouse.x, mouse.y)
        textSelection.dragTo(place.row, place.column)
    }

    Timer {
        interval: 30
        repeat: true
        running: pointer.pressed && (pointer.lastY < 0 || pointer.lastY > pointer.list.height)
        onRunningChanged: running ? pointer.edgeScrollStarted() : pointer.edgeScrollEnded()
        onTriggered: {
            const list = pointer.list
            const step = pointer.lastY < 0 ? Math.max(-40, pointer.lastY) : Math.min(40, pointer.lastY - list.height)
            const top = list.originY
            const bottom = list.originY + list.contentHeight - list.height
            list.contentY = Math.max(top, Math.min(bottom, list.contentY + step))
            const place = pointer.placeAt(pointer.lastX, pointer.lastY)
            pointer.textSelection.dragTo(place.row, place.column)
        }
    }
}
