import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import TarvoltMesh.Kit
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
    // Esc empties the field first (the field does that), then closes the search.
    Keys.onEscapePressed: close()
    color: Theme.background

    ChatSearchController {
        id: search
        onOpened: view.close()
    }

    Rectangle {
        id: bar
        width: parent.width
        height: 64
        color: Theme.background
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 12
            spacing: 4
            IconButton {
                objectName: "searchBack"
                icon.name: Icons.arrowBack
                tint: Theme.onSurface
                hint: "Назад"
                onClicked: view.close()
            }
            SearchField {
                id: field
                objectName: "searchField"
                Layout.fillWidth: true
                placeholderText: "Поиск"
                // Anything typed, blanks too, can be cleared.
                clearsBlanks: true
                text: search.query
                onTextChanged: search.query = text
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.outlineVariant }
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
        BusySpinner {
            anchors.centerIn: parent
            width: 36
            height: 36
            label: "Поиск"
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
            delegate: T.AbstractButton {
                id: hit
                required property int index
                required property string body
                required property string subtitle
                width: ListView.view.width
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                padding: 16
                topPadding: 12
                bottomPadding: 12
                Accessible.role: Accessible.Button
                Accessible.name: hit.body
                Accessible.description: hit.subtitle
                Keys.onReturnPressed: search.open(index)
                Keys.onEnterPressed: search.open(index)
                background: Rectangle {
                    color: Qt.alpha(Theme.onSurface, hit.pressed ? 0.12 : hit.hovered ? 0.08 : 0)
                    FocusRing {
                        visible: hit.visualFocus
                        gap: -2
                        radius: 4
                    }
                }
                contentItem: Column {
                    spacing: 2
                    KitText {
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
