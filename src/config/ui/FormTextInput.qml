import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Config

// A text field with its error and help (drawn by the field under its box). A hidden text (a key, a password) shows dots until the
// eye button reveals it; every new input starts hidden.
Item {
    id: row

    required property FormField field
    property bool revealed: false

    width: parent ? parent.width : implicitWidth
    implicitHeight: column.implicitHeight + 16

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: 8; leftMargin: 16; rightMargin: 16 }
        spacing: 4
        KitTextField {
            id: input
            objectName: "text_" + row.field.key
            Layout.fillWidth: true
            label: row.field.label
            text: row.field.text
            errorText: row.field.error
            helperText: row.field.help
            echoMode: row.field.obscure && !row.revealed ? TextInput.Password : TextInput.Normal
            inputMethodHints: row.field.obscure ? (Qt.ImhNoPredictiveText | Qt.ImhSensitiveData | Qt.ImhNoAutoUppercase)
                                                : Qt.ImhNoAutoUppercase
            trailingIconName: row.field.obscure ? (row.revealed ? ConfigGlyphs.visibilityOff : ConfigGlyphs.visibility) : ""
            trailingIconLabel: row.revealed ? "Скрыть" : "Показать"
            Accessible.name: row.field.label
            onTrailingClicked: row.revealed = !row.revealed
            onTextEdited: row.field.editText(text)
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
