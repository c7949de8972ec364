import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Config

// A list of up to four GPIO pins: number, name, type and a delete button per row, "Добавить"
// under them. Inactive while the form saves.
Item {
    id: list

    required property FormField field

    width: parent ? parent.width : implicitWidth
    implicitHeight: column.implicitHeight + 16

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: 8; leftMargin: 16; rightMargin: 16 }
        spacing: 8
        KitText {
            Layout.fillWidth: true
            text: list.field.label
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.bodyLarge
            color: list.enabled ? Theme.onSurface : Theme.disabledContent
        }
        Repeater {
            model: list.field.pins
            delegate: RowLayout {
                id: pinRow
                required property int index
                required property var gpio
                required property string name
                required property int type
                Layout.fillWidth: true
                spacing: 8
                // The number applies with every edit. A new number from the list replaces the text
                // unless the text already reads as it ("07" stays as typed), so that a number held
                // within the list's bounds shows at once.
                onGpioChanged: {
                    const typed = gpioInput.text.trim()
                    if (!/^[+-]?[0-9]+$/.test(typed) || Number(typed) !== Number(gpio)) {
                        gpioInput.text = String(gpio)
                        gpioInput.cursorPosition = gpioInput.text.length
                    }
                }
                KitTextField {
                    id: gpioInput
                    objectName: "pinGpio" + pinRow.index
                    Layout.preferredWidth: 112
                    label: "Контакт GPIO"
                    Component.onCompleted: text = String(pinRow.gpio)
                    inputMethodHints: Qt.ImhDigitsOnly
                    readOnly: !list.field.active
                    onTextEdited: list.field.setPinGpio(pinRow.index, text)
                }
                KitTextField {
                    Layout.fillWidth: true
                    label: "Имя"
                    text: pinRow.name
                    readOnly: !list.field.active
                    onTextEdited: {
                        // The name as the list keeps it (cut to its byte limit) is what shows.
                        const kept = list.field.setPinName(pinRow.index, text)
                        if (kept !== text) {
                            text = Qt.binding(() => pinRow.name)
                            cursorPosition = text.length
                        }
                    }
                }
                KitComboBox {
                    Layout.preferredWidth: 168
                    label: "Тип"
                    model: list.field.pinTypeLabels
                    currentIndex: list.field.pinTypeIndex(pinRow.type)
                    enabled: list.field.active
                    onActivated: (index) => list.field.setPinType(pinRow.index, index)
                }
                IconButton {
                    objectName: "removePin"
                    icon.name: ConfigGlyphs.deleteIcon
                    hint: "Удалить"
                    enabled: list.field.active
                    onClicked: list.field.removePin(pinRow.index)
                }
            }
        }
        OutlinedButton {
            objectName: "addPin_" + list.field.key
            text: "Добавить"
            enabled: list.field.canAddPin
            onClicked: list.field.addPin()
        }
    }
}
