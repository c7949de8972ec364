import QtQuick
import TarvoltMesh.Kit

// A question with "Отмена" and the action's button; dismissing it answers no.
KitDialog {
    id: dialog

    property string action
    // Called with true for the action, false otherwise; once per opening.
    signal answered(bool yes)

    property bool _answered: false

    function ask(title, text, action) {
        dialog.title = title
        dialog.text = text
        dialog.action = action
        _answered = false
        open()
    }
    function _answer(yes) {
        if (_answered) return
        _answered = true
        answered(yes)
    }

    onClosed: _answer(false)

    actions: [
        TextButton {
            objectName: "confirmCancel"
            text: "Отмена"
            onClicked: dialog.close()
        },
        TextButton {
            objectName: "confirmAction"
            text: dialog.action
            onClicked: { dialog._answer(true); dialog.close() }
        }
    ]
}
