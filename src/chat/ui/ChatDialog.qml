import QtQuick
import TarvoltMesh.Kit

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

    // The buttons in one row at the end; stacked at the end when the row would not fit, the
    // last (the confirming one) on top.
    actions: Grid {
        id: buttonGrid
        readonly property real rowWidth: {
            let total = 0
            let count = 0
            for (let i = 0; i < children.length; ++i) {
                if (children[i].objectName === "dialogButton") {
                    total += children[i].implicitWidth
                    ++count
                }
            }
            return total + Math.max(0, count - 1) * spacing
        }
        readonly property bool stacked: rowWidth > dialog.width - 48
        columns: stacked ? 1 : Math.max(1, dialog.buttons.length)
        spacing: 8
        horizontalItemAlignment: Grid.AlignRight
        Repeater {
            model: buttonGrid.stacked ? Array.from(dialog.buttons).reverse() : dialog.buttons
            delegate: KitButton {
                required property var modelData
                objectName: "dialogButton"
                text: modelData.text
                variant: modelData.filled ? "filled" : "text"
                danger: !!modelData.danger
                onClicked: dialog._answer(modelData.answer)
            }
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
