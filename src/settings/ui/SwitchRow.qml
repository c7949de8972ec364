import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Settings

// A card row with a switch at its end: title, optional subtitle and icon. The switch shows
// `checked` (the stored value) and reports the user's change through `toggled`.
Item {
    id: row

    property string title
    property string subtitle
    property string glyph
    property bool checked
    signal toggled(bool on)

    width: parent ? parent.width : implicitWidth
    implicitWidth: 320
    implicitHeight: Math.max(56, layout.implicitHeight + 16)

    RowLayout {
        id: layout
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 16; rightMargin: 16 }
        spacing: 16

        Icon {
            visible: row.glyph !== ""
            glyph: row.glyph
            color: Theme.onSurfaceVariant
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
                objectName: "switchSubtitle"
                Layout.fillWidth: true
                visible: row.subtitle !== ""
                text: row.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.bodyMedium
                color: Theme.onSurfaceVariant
            }
        }
        KitSwitch {
            id: toggle
            objectName: "switch"
            checked: row.checked
            enabled: row.enabled
            Accessible.name: row.title
            onToggled: {
                const wanted = checked
                // The stored value decides what the switch shows.
                checked = Qt.binding(function() { return row.checked })
                row.toggled(wanted)
            }
        }
    }
}
