import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit

// The first row of a search card: an icon, or a small spinner while the search runs, its text,
// and a text button that starts and stops it.
Item {
    id: row

    property string glyph
    property string title
    property string subtitle
    property bool running: false
    property string buttonText
    signal pressed()

    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(56, content.implicitHeight + 16)

    RowLayout {
        id: content
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 16; rightMargin: 8 }
        spacing: 16

        Item {
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            Icon {
                anchors.centerIn: parent
                visible: !row.running
                glyph: row.glyph
                color: Theme.onSurfaceVariant
            }
            // Made while the search runs.
            Loader {
                anchors.centerIn: parent
                width: 20
                height: 20
                active: row.running
                visible: active
                sourceComponent: BusySpinner {
                    running: true
                    color: Theme.primary
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            KitText {
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.bodyLarge
                color: Theme.onSurface
            }
            KitText {
                Layout.fillWidth: true
                visible: row.subtitle !== ""
                text: row.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.bodyMedium
                color: Theme.onSurfaceVariant
            }
        }
        TextButton {
            objectName: "searchButton"
            text: row.buttonText
            onClicked: row.pressed()
        }
    }
}
