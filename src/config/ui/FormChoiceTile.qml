import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Config

// A drop-down field over the whole width with its help under it. An entry with a warning is
// stored only after the user confirmed it.
Item {
    id: tile

    required property FormField field
    property QuestionDialog warningDialog

    width: parent ? parent.width : implicitWidth
    implicitHeight: column.implicitHeight + 16

    function restore() { combo.currentIndex = tile.field.choiceIndex }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: 8; leftMargin: 16; rightMargin: 16 }
        spacing: 4
        KitComboBox {
            id: combo
            objectName: "choice_" + tile.field.key
            Layout.fillWidth: true
            label: tile.field.label
            model: tile.field.choices
            textRole: "label"
            valueRole: "value"
            currentIndex: tile.field.choiceIndex
            enabled: tile.field.active
            Accessible.name: tile.field.label
            onActivated: (index) => {
                const warning = tile.field.warningFor(index)
                if (warning === "" || !tile.warningDialog) {
                    tile.field.pick(index)
                    return
                }
                tile.restore()
                tile.warningDialog.ask(warning, function() { tile.field.pick(index) })
            }
            Connections {
                target: tile.field
                function onValueChanged() { tile.restore() }
            }
        }
        KitText {
            objectName: "help_" + tile.field.key
            Layout.fillWidth: true
            // In line with the text in the box, as a text field's help.
            leftPadding: 16
            rightPadding: 16
            visible: tile.field.help !== ""
            text: tile.field.help
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.bodySmall
            color: tile.enabled ? Theme.onSurfaceVariant : Theme.disabledContent
        }
    }
}
