import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit

// The report's journal tail over the whole screen, one line per row, built as the list scrolls.
// The back arrow and Esc close it.
Popup {
    id: view

    property var lines

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape

    background: Rectangle { color: Theme.background }

    contentItem: Column {
        AppBar {
            id: bar
            width: parent.width
            title: "Журнал для отчёта"
            hasBack: true
            backAction: () => view.close()
            scrolled: !logList.atYBeginning
        }
        ListView {
            id: logList
            objectName: "reportLogList"
            width: parent.width
            height: view.height - bar.height
            clip: true
            // The arrow keys scroll the journal from the start.
            focus: true
            model: view.lines
            ScrollBar.vertical: ScrollBar {}
            // A long line wraps at its words; its further lines stand indented under the first.
            delegate: KitText {
                required text
                readonly property int hang: 24
                width: ListView.view.width
                leftPadding: 12 + hang
                rightPadding: 12
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                onLineLaidOut: line => {
                    if (line.number === 0) {
                        line.x -= hang
                        line.width += hang
                    }
                }
                font.family: "DejaVu Sans Mono"
                font.pixelSize: 11
                color: Theme.onSurface
            }
        }
    }
}
