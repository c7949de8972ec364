import QtQuick
import TarvoltMesh.Kit

// A question before a step: the title, an optional text, what a dialog made from this one
// declares under the text, and its answers as buttons in one row at the end. Where the row would
// not fit, the answers stand one above the other across the dialog, the last (the confirming one)
// on top, their labels wrapped.
//
// Each answer is { text, value, filled, destructive, name }: `value` is what `answered` gives
// (its place in the list when left out), `filled` the emphasised button, `destructive` one in the
// error colour, `name` the button's objectName ("dialogButton" when left out). Esc, a press
// outside and closing it otherwise answer `dismissed`. `defaultAnswer` has the focus when the
// question opens, so that Enter and Space take it; by default the dismissing answer.
//
// `answered` comes once per opening; an answer other than `dismissed` also emits `accepted`,
// `dismissed` `rejected`. `ask` opens it with a text and runs its function only on an answer
// other than `dismissed`. With `destroyOnClose` the dialog is made for one question and goes once
// it is answered.
//
//   QuestionDialog {
//       title: "Вы уверены?"
//       answers: [{ text: "Отмена", value: 0 }, { text: "Удалить", value: 1, filled: true, destructive: true }]
//       onAccepted: model.remove()
//   }
KitDialog {
    id: dialog

    property var answers: [{ text: "Отмена", value: 0, name: "cancelButton" },
                           { text: "Подтверждение", value: 1, filled: true, name: "confirmButton" }]
    property int dismissed: 0
    property int defaultAnswer: dismissed
    property bool destroyOnClose: false
    signal answered(int value)

    // Opens the question with this text; `onAnswer(value)` runs only for an answer other than
    // `dismissed`.
    function ask(question, onAnswer) {
        dialog.text = question
        dialog._pending = onAnswer
        dialog.open()
    }

    function _valueOf(index) {
        const answer = dialog.answers[index]
        return answer.value === undefined ? index : answer.value
    }

    property var _pending: null
    property bool _answered: false
    function _answer(value) {
        if (_answered)
            return
        _answered = true
        const run = _pending
        _pending = null
        answered(value)
        if (value !== dismissed && typeof run === "function")
            run(value)
    }
    // A button's answer; Esc and a press outside close the dialog themselves.
    function _choose(value) {
        if (_answered)
            return
        _answer(value)
        if (value === dismissed)
            reject()
        else
            accept()
    }
    onAboutToShow: _answered = false
    onOpened: {
        for (let i = 0; i < answerRepeater.count; ++i) {
            const button = answerRepeater.itemAt(i)
            if (button && button.value === dialog.defaultAnswer) {
                button.forceActiveFocus()
                return
            }
        }
    }
    onClosed: {
        _answer(dismissed)
        if (destroyOnClose)
            destroy()
    }

    // The answers' labels measured in the buttons' font.
    FontMetrics {
        id: labelMetrics
        font.pixelSize: Theme.labelLarge
        font.weight: Font.Medium
    }

    actions: Grid {
        id: answerGrid
        // The width of the answers side by side: each label with its button's padding (24 pixels
        // a side for a filled button, 12 for a text button).
        readonly property real rowWidth: {
            let total = Math.max(0, dialog.answers.length - 1) * spacing
            for (const answer of dialog.answers)
                total += Math.ceil(labelMetrics.advanceWidth(answer.text)) + (answer.filled ? 48 : 24)
            return total
        }
        readonly property real fullWidth: dialog.width - 48
        readonly property bool stacked: rowWidth > fullWidth
        columns: stacked ? 1 : Math.max(1, dialog.answers.length)
        spacing: 8
        horizontalItemAlignment: Grid.AlignRight

        Repeater {
            id: answerRepeater
            // The answers' places in the list; stacked, the last comes first.
            model: {
                const order = Array.from(dialog.answers, (answer, index) => index)
                return answerGrid.stacked ? order.reverse() : order
            }
            delegate: KitButton {
                id: answerButton
                required property int modelData
                readonly property var answer: dialog.answers[modelData]
                readonly property int value: dialog._valueOf(modelData)
                objectName: answer.name ?? "dialogButton"
                text: answer.text
                variant: answer.filled ? "filled" : "text"
                danger: !!answer.destructive
                width: answerGrid.stacked ? answerGrid.fullWidth : implicitWidth
                implicitHeight: Math.max(40, wrappedLabel.implicitHeight + 16)
                onClicked: dialog._choose(value)
                // The whole answer, on more lines where the dialog is narrow.
                contentItem: KitText {
                    id: wrappedLabel
                    objectName: "buttonLabel"
                    text: answerButton.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font: answerButton.font
                    color: answerButton.contentColor
                }
            }
        }
    }
}
