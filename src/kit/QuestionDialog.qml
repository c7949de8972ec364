import QtQuick
import TarvoltMesh.Kit

// A question before a step: the title, an optional text, "Отмена" and the action's button (in the
// error colour for a destructive step). The action's button accepts; "Отмена", Esc and a press
// outside close it as "no". `answered` comes once per opening with the answer, and `ask` runs its
// function only on "yes". What a dialog made from this one declares goes under the text.
KitDialog {
    id: dialog

    property string actionText: "Подтверждение"
    property bool destructive: false
    signal answered(bool yes)

    // Opens the question with this text; `onYes` runs only when the action is chosen.
    function ask(question, onYes) {
        dialog.text = question
        dialog._pending = onYes
        dialog.open()
    }

    property var _pending: null
    property bool _answered: false
    function _answer(yes) {
        if (_answered) return
        _answered = true
        const run = _pending
        _pending = null
        answered(yes)
        if (yes && typeof run === "function") run()
    }
    onAboutToShow: _answered = false
    onAccepted: _answer(true)
    onClosed: _answer(false)

    actions: [
        TextButton {
            id: cancel
            objectName: "cancelButton"
            text: "Отмена"
            onClicked: dialog.reject()
        },
        FilledButton {
            objectName: "confirmButton"
            text: dialog.actionText
            danger: dialog.destructive
            onClicked: dialog.accept()
        }
    ]
    // "no" is the answer Enter gives at first.
    onOpened: cancel.forceActiveFocus()
}
