import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Config

// The control of one form field, chosen by its kind. A field disabled by its condition takes no
// input and draws its title, its control and its help in the kit's one disabled look, so the
// whole row reads as out of use.
Item {
    id: control

    required property FormField field
    // Asks before a drop-down entry with a warning is stored.
    property QuestionDialog warningDialog

    width: parent ? parent.width : implicitWidth
    implicitHeight: loader.implicitHeight

    Loader {
        id: loader
        width: parent.width
        enabled: control.field.enabled
        sourceComponent: {
            switch (control.field.kind) {
            case FormField.Switch: return switchRow
            case FormField.Integer:
            case FormField.Real: return numberRow
            case FormField.Choice: return choiceTile
            case FormField.Text: return textInput
            case FormField.PinList: return pinList
            }
            return null
        }
    }

    Component {
        id: switchRow
        FormSwitchRow { field: control.field }
    }
    Component {
        id: numberRow
        FormNumberRow { field: control.field }
    }
    Component {
        id: choiceTile
        FormChoiceTile { field: control.field; warningDialog: control.warningDialog }
    }
    Component {
        id: textInput
        FormTextInput { field: control.field }
    }
    Component {
        id: pinList
        FormPinList { field: control.field }
    }
}
