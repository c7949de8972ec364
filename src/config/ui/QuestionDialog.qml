import QtQuick
import TarvoltMesh.Kit

// A question before an action: a title, an optional text, "Отмена" and the action's button
// (in the error colour for a destructive action). `accepted` only for the action's button;
// Esc or a click outside closes it as "no". What a dialog made from this one declares goes under
// the text.
KitDialog {
    id: dialog

    property string actionText: "Подтверждение"
    property bool destructive: false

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
