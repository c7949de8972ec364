import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Settings

// The results of the settings search in rank order, shown from the best one whenever the query
// changes; a tap opens the result's page at its top.
Item {
    id: view

    property var results

    Label {
        objectName: "nothingFound"
        anchors.centerIn: parent
        visible: view.results && view.results.nothingFound
        text: "Ничего не найдено"
        textFormat: Text.PlainText
        font.pixelSize: Theme.bodyLarge
        color: Theme.onSurfaceVariant
    }

    ListView {
        id: list
        objectName: "resultList"
        anchors.fill: parent
        anchors.topMargin: 8
        visible: count > 0
        clip: true
        model: view.results
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        // Every new query shows its best matches: rows kept from the last query must not hold
        // the view where they were while better ones arrive above them.
        Connections {
            target: view.results
            function onQueryChanged() { list.positionViewAtBeginning() }
        }

        delegate: Item {
            id: result
            required property int index
            required property string title
            required property string path
            required property string address
            x: Math.max(16, (list.width - width) / 2)
            width: Math.min(list.width - 32, Kit.pageColumnWidth)
            height: content.height

            // One untitled card: rounded above its first row and below its last.
            readonly property bool isFirst: index === 0
            readonly property bool isLast: index === list.count - 1
            Rectangle {
                anchors.fill: parent
                radius: result.isFirst || result.isLast ? Theme.cardRadius : 0
                color: Theme.surfaceContainerLow
            }
            Rectangle {
                visible: result.isFirst !== result.isLast
                width: parent.width
                height: parent.height / 2
                y: result.isFirst ? parent.height / 2 : 0
                color: Theme.surfaceContainerLow
            }
            Column {
                id: content
                width: parent.width
                RowDivider { first: result.index === 0 }
                SettingsRow {
                    objectName: "result_" + result.index
                    title: result.title
                    subtitle: result.path
                    onActivated: Navigation.replace(result.address)
                }
            }
        }
    }
}
