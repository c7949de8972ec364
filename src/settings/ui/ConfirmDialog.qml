import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh

// A question with "Отмена" and the action's button; dismissing it answers no.
Dialog {
    id: dialog

    property string text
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

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 400, 440)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: _answer(false)

    contentItem: Label {
        text: dialog.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.bodyMedium
        color: Theme.onSurfaceVariant
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        TextButton {
            objectName: "confirmCancel"
            text: "Отмена"
            onClicked: dialog.close()
        }
        TextButton {
            objectName: "confirmAction"
            text: dialog.action
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            onClicked: { dialog._answer(true); dialog.close() }
        }
    }
}
