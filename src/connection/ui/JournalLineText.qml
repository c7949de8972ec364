import QtQuick
import TarvoltMesh.Kit

// One line of the journal's list: its time and text in 12-point monospace, in its kind's colour
// (app lines primary, radio lines muted, node lines plain, error lines the error colour); filled
// while selected, framed where the keys stand.
Text {
    id: line

    required property int index
    // Text's own property, filled from the model's role of that name.
    required text
    required property string kind
    property bool selected: false
    // Where the keys stand while the list has the focus.
    property bool current: false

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

    Rectangle {
        z: -1
        anchors.fill: parent
        visible: line.selected
        color: Theme.primaryContainer
    }
    Rectangle {
        anchors.fill: parent
        visible: line.current
        color: "transparent"
        border.width: 1
        border.color: Theme.primary
    }
}
