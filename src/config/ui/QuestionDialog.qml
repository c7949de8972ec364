import QtQuick
import QtQuick.Controls
import TarvoltMesh

// A question before an action: a title, an optional text, "Отмена" and the action's button
// (in the error colour for a destructive action). `accepted` only for the action's button;
// Esc or a click outside closes it as "no".
Dialog {
    id: dialog

    property string text
    property string actionText: "Подтверждение"
    property bool destructive: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 400, 420)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // What a dialog made from this one declares goes under the text, in one column: the dialog
    // takes its height from it, so the buttons keep their distance below.
    default property alias content: body.data

    Column {
        id: body
        width: dialog.availableWidth
        spacing: 12
        Label {
            width: parent.width
            visible: dialog.text !== ""
            text: dialog.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.onSurfaceVariant
        }
    }

    footer: Row {
        layoutDirection: Qt.RightToLeft
        spacing: 8
        padding: 16
        FilledButton {
            objectName: "confirmButton"
            text: dialog.actionText
            danger: dialog.destructive
            onClicked: dialog.accept()
        }
        TextButton {
            objectName: "cancelButton"
            text: "Отмена"
            onClicked: dialog.reject()
        }
    }
    onOpened: footer.children[1].forceActiveFocus()
}
