import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Report

// The journal tail of the report on screen, pushed above the report's page: one line per row,
// built as the list scrolls (tails reach 2 MiB).
Page {
    id: page

    property string address
    property bool hasBack: true

    ReportLogController { id: log }

    title: "Журнал для отчёта"
    background: Rectangle { color: Theme.background }
    header: AppBar {
        title: page.title
        hasBack: page.hasBack
        scrolled: !logList.atYBeginning
    }

    ListView {
        id: logList
        objectName: "reportLogList"
        anchors.fill: parent
        clip: true
        // The arrow keys scroll the journal from the start.
        focus: true
        activeFocusOnTab: true
        boundsBehavior: Flickable.StopAtBounds
        model: log.lines
        Accessible.role: Accessible.List
        Accessible.name: page.title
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
