import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Config

// A number field: label and help, a narrow right-aligned input with the unit inside its end. A
// clamped value shows at once; text that reads as the stored number stays as typed.
Item {
    id: row

    required property FormField field

    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(72, layout.implicitHeight + 16)

    RowLayout {
        id: layout
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 16; rightMargin: 16 }
        spacing: 16
        ColumnLayout {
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
        KitTextField {
            id: input
            objectName: "number_" + row.field.key
            Layout.preferredWidth: 112 + suffixWidth
            suffix: row.field.unit
            text: row.field.text
            horizontalAlignment: TextInput.AlignRight
            inputMethodHints: row.field.decimal ? Qt.ImhFormattedNumbersOnly : Qt.ImhDigitsOnly
            Accessible.name: row.field.label
            onTextEdited: row.field.editNumber(text)
            Connections {
                target: row.field
                function onValueChanged() {
                    if (!row.field.keepsTyped(input.text)) {
                        input.text = row.field.text
                        input.cursorPosition = input.text.length
                    }
                }
            }
        }
    }
}
