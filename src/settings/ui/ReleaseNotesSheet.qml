import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh
import TarvoltMesh.Settings

// The release notes over the whole window: the version, the notes' headings, bullets and
// paragraphs, and "Скачать" at the end. Opens at 60 % of the window's height; dragging its handle
// up grows it to 90 %.
Popup {
    id: sheet

    property string version
    property var notes
    signal download()

    property real share: 0.6

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: parent ? Math.min(parent.width, 720) : 400
    height: parent ? parent.height * share : 400
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 0
    onOpened: share = 0.6

    background: Rectangle {
        color: Theme.surfaceContainerLow
        radius: 28
        Rectangle {
            width: parent.width
            height: 28
            anchors.bottom: parent.bottom
            color: parent.color
        }
    }

    contentItem: ColumnLayout {
        spacing: 0

        // The drag handle.
        Item {
            Layout.fillWidth: true
            implicitHeight: 24
            Rectangle {
                anchors.centerIn: parent
                width: 32
                height: 4
                radius: 2
                color: Theme.onSurfaceVariant
                opacity: 0.4
            }
            DragHandler {
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                onTranslationChanged: {
                    if (!sheet.parent) return
                    const wanted = sheet.share - translation.y / sheet.parent.height
                    sheet.share = Math.max(0.3, Math.min(0.9, wanted))
                }
            }
        }

        ListView {
            id: list
            objectName: "notesList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: sheet.notes
            ScrollBar.vertical: ScrollBar {}
            header: Label {
                width: list.width
                leftPadding: 24
                rightPadding: 24
                text: "Версия " + sheet.version
                textFormat: Text.PlainText
                font.pixelSize: Theme.titleLarge
                color: Theme.onSurface
            }
            delegate: Item {
                id: block
                required property string kind
                required property string text
                width: list.width
                height: body.implicitHeight + (kind === "heading" ? 16 : 8)
                Label {
                    id: body
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 24; rightMargin: 24 }
                    text: block.kind === "bullet" ? "•  " + block.text : block.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    leftPadding: block.kind === "bullet" ? 16 : 0
                    font.pixelSize: block.kind === "heading" ? Theme.titleMedium : Theme.bodyMedium
                    font.weight: block.kind === "heading" ? Font.Medium : Font.Normal
                    color: Theme.onSurface
                }
            }
            footer: Item {
                width: list.width
                height: download.implicitHeight + 32
                FilledButton {
                    id: download
                    objectName: "notesDownload"
                    anchors { right: parent.right; rightMargin: 24; bottom: parent.bottom; bottomMargin: 8 }
                    text: "Скачать"
                    onClicked: sheet.download()
                }
            }
        }
    }
}
