import QtQuick
import TarvoltMesh

// A question over the window, made when asked and gone when answered: a title, a text and its
// buttons ({ text, answer, filled, danger }). Closing it any other way (Esc, a press outside)
// answers `dismissed`.
KitDialog {
    id: dialog

    property var buttons: []
    property int dismissed: 0
    signal answered(int answer)

    property bool _done: false
    function _answer(value) {
        if (_done)
            return
        _done = true
        answered(value)
        close()
    }

    actions: Repeater {
        model: dialog.buttons
        delegate: KitButton {
            required property var modelData
            objectName: "dialogButton"
            text: modelData.text
            variant: modelData.filled ? "filled" : "text"
            danger: !!modelData.danger
            onClicked: dialog._answer(modelData.answer)
        }
    }

    onClosed: {
        if (!_done) {
            _done = true
            answered(dismissed)
        }
        destroy()
    }
}
