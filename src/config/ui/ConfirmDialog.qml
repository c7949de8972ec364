import QtQuick
import TarvoltMesh.Kit

// A question before a step the user may regret: the title, the text and two answers. Only the
// confirming answer emits `confirmed`; "Отмена", Esc and a click outside emit `dismissed`.
KitDialog {
    id: dialog

    property string confirmText: "Подтверждение"
    signal confirmed()
    signal dismissed()

    title: "Вы уверены?"

    // Opens the dialog with this text; `onConfirm` runs only on the confirming answer.
    property var pending: null
    function ask(question, onConfirm) {
        dialog.text = question
        dialog.pending = onConfirm
        dialog.open()
    }
    onConfirmed: {
        const run = dialog.pending
        dialog.pending = null
        if (typeof run === "function") run()
    }
    onDismissed: dialog.pending = null

    property bool answered: false
    onAboutToShow: answered = false
    onClosed: if (!answered) dismissed()

    actions: [
        TextButton {
            objectName: "dialogCancel"
            text: "Отмена"
            onClicked: dialog.close()
        },
        TextButton {
            objectName: "dialogConfirm"
            text: dialog.confirmText
            onClicked: {
                dialog.answered = true
                dialog.close()
                dialog.confirmed()
            }
        }
    ]
}
