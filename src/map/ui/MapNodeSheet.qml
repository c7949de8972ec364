import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import TarvoltMesh

// A sheet from the bottom listing nodes: the search (with its field) or the nodes under a tap.
Drawer {
    id: sheet

    property string heading
    property bool searching: false
    property var rows: []
    property string emptyText
    signal chosen(double num)
    signal queryEdited(string text)

    edge: Qt.BottomEdge
    height: Math.round((parent ? parent.height : 600) * 0.6)
    width: parent ? parent.width : 400
    Material.background: Theme.surfaceContainerLow

    function openWith(list) {
        rows = list
        open()
    }

    onOpened: if (searching) field.forceActiveFocus()

    Column {
        anchors.fill: parent
        anchors.topMargin: 8
        spacing: 8

        Rectangle { // the drag handle
            anchors.horizontalCenter: parent.horizontalCenter
            width: 32
            height: 4
            radius: 2
            color: Theme.outline
        }
        Label {
            visible: !sheet.searching
            x: 16
            text: sheet.heading
            textFormat: Text.PlainText
            font.pixelSize: Theme.titleMedium
            color: Theme.onSurface
        }
        SearchField {
            id: field
            objectName: "mapSearchField"
            visible: sheet.searching
            x: 16
            width: parent.width - 32
            placeholderText: "Имя или id ноды"
            onTextChanged: sheet.queryEdited(text)
        }
        Label {
            visible: sheet.searching && field.text.trim().length > 0 && sheet.rows.length === 0
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Не найдено среди нод на карте"
            color: Theme.onSurfaceVariant
        }
        ListView {
            width: parent.width
            height: parent.height - y
            clip: true
            model: sheet.rows
            delegate: ItemDelegate {
                required property var modelData
                width: ListView.view.width
                height: 60
                onClicked: {
                    sheet.close()
                    sheet.chosen(modelData.num)
                }
                contentItem: Row {
                    spacing: 16
                    NodeAvatar {
                        anchors.verticalCenter: parent.verticalCenter
                        size: 40
                        nodeNum: modelData.num
                        shortName: modelData.shortName
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        Label {
                            text: modelData.longName
                            textFormat: Text.PlainText
                            color: Theme.onSurface
                        }
                        Label {
                            text: modelData.nodeId
                            textFormat: Text.PlainText
                            color: Theme.onSurfaceVariant
                            font.pixelSize: Theme.bodySmall
                        }
                    }
                }
            }
        }
    }
}
