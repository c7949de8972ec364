import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import TarvoltMesh
import TarvoltMesh.Chat

// The search over the chat's stored messages, over the whole conversation; a chosen hit
// closes it and the list jumps to the message.
Rectangle {
    id: view

    property alias chatId: search.chatId

    function open() {
        search.query = ""
        visible = true
        field.forceActiveFocus()
    }
    function close() {
        visible = false
        search.query = ""
    }

    objectName: "chatSearch"
    visible: false
    color: Theme.background

    ChatSearchController {
        id: search
        onOpened: view.close()
    }

    ToolBar {
        id: bar
        width: parent.width
        implicitHeight: 64
        Material.background: Theme.background
        Material.elevation: 0
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 8
            spacing: 4
            IconButton {
                objectName: "searchBack"
                icon.name: Icons.arrowBack
                tint: Theme.onSurface
                onClicked: view.close()
            }
            TextField {
                id: field
                objectName: "searchField"
                Layout.fillWidth: true
                placeholderText: "Поиск"
                text: search.query
                onTextChanged: search.query = text
                background: null
                font.pixelSize: Theme.bodyLarge
                color: Theme.onSurface
                placeholderTextColor: Theme.onSurfaceVariant
                Keys.onEscapePressed: view.close()
            }
            IconButton {
                objectName: "searchClear"
                visible: field.text.length > 0
                icon.name: ChatGlyphs.close
                tint: Theme.onSurface
                hint: "Очистить"
                onClicked: field.text = ""
            }
        }
    }

    Item {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }

        Label {
            objectName: "searchMessage"
            anchors.centerIn: parent
            visible: search.message !== "" && search.state !== ChatSearchController.Hits
            text: search.message
            textFormat: Text.PlainText
            font.pixelSize: Theme.bodyLarge
            color: Theme.onSurfaceVariant
        }
        BusyIndicator {
            anchors.centerIn: parent
            running: visible
            visible: search.state === ChatSearchController.Searching
        }
        ListView {
            objectName: "searchHits"
            anchors.fill: parent
            clip: true
            visible: search.state === ChatSearchController.Hits
            model: search
            ScrollBar.vertical: ScrollBar {}
            delegate: ItemDelegate {
                id: hit
                required property int index
                required property string body
                required property string subtitle
                width: ListView.view.width
                contentItem: Column {
                    spacing: 2
                    Label {
                        width: parent.width
                        text: hit.body
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        font.pixelSize: Theme.bodyLarge
                        color: Theme.onSurface
                    }
                    Label {
                        width: parent.width
                        text: hit.subtitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: Theme.bodyMedium
                        color: Theme.onSurfaceVariant
                    }
                }
                onClicked: search.open(index)
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.outlineVariant }
            }
        }
    }
}
