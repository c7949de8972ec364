import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Config

// A switch field: its label and help, the switch at the end.
Item {
    id: row

    required property FormField field

    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(56, texts.implicitHeight + 20)

    RowLayout {
        anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
        spacing: 16
        ColumnLayout {
            id: texts
            Layout.fillWidth: true
            spacing: 2
            KitText {
                Layout.fillWidth: true
                text: row.field.label
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.bodyLarge
                color: row.enabled ? Theme.onSurface : Theme.disabledContent
            }
            KitText {
                objectName: "help_" + row.field.key
                Layout.fillWidth: true
                visible: row.field.help !== ""
                text: row.field.help
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.bodySmall
                color: row.enabled ? Theme.onSurfaceVariant : Theme.disabledContent
            }
        }
        KitSwitch {
            id: toggle
            objectName: "switch_" + row.field.key
            checked: row.field.checked
            enabled: row.field.active
            Accessible.name: row.field.label
            onToggled: row.field.setChecked(checked)
            Connections {
                target: row.field
                function onValueChanged() { toggle.checked = row.field.checked }
            }
        }
    }
}
