import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh

// A question before a step the user may regret: the title, the text and two answers. Only the
// confirming answer emits `confirmed`; "Отмена", Esc and a click outside emit `dismissed`.
Dialog {
    id: dialog

    property string text
    property string confirmText: "Подтверждение"
    signal confirmed()
    signal dismissed()

    title: "Вы уверены?"
    modal: true
    focus: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(Overlay.overlay ? Overlay.overlay.width - 48 : 480, 480)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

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

    contentItem: Label {
        text: dialog.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.onSurfaceVariant
        font.pixelSize: Theme.bodyMedium
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        TextButton {
            objectName: "dialogCancel"
            text: "Отмена"
            onClicked: dialog.close()
        }
        TextButton {
            objectName: "dialogConfirm"
            Layout.rightMargin: 8
            Layout.bottomMargin: 8
            text: dialog.confirmText
            onClicked: {
                dialog.answered = true
                dialog.close()
                dialog.confirmed()
            }
        }
    }
}
