import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Config

// The form's errors and, while it has edits, the save button with its question. `confirmed` is
// emitted when the user answered "Сохранить"; the page runs the save, whose progress and outcome
// show here.
//
//   SaveBar { model: controller.form; prompt: controller.prompt; onConfirmed: controller.save() }
Column {
    id: bar

    property SettingsFormModel model
    property string prompt
    // A second paragraph of the question, or "".
    property string note
    signal confirmed()

    spacing: 8

    KitText {
        objectName: "formError"
        width: bar.width
        visible: text !== ""
        text: bar.model ? bar.model.formError : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.error
        font.pixelSize: Theme.bodyMedium
    }
    KitText {
        objectName: "submitError"
        width: bar.width
        visible: text !== ""
        text: bar.model ? bar.model.submitError : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.error
        font.pixelSize: Theme.bodyMedium
    }
    Item {
        width: bar.width
        height: saveButton.visible ? saveButton.implicitHeight : 0

        FilledButton {
            id: saveButton
            objectName: "saveButton"
            anchors.right: parent.right
            visible: bar.model !== null && bar.model.dirty
            enabled: bar.model !== null && bar.model.canSave
            text: "Сохранить"
            icon.name: bar.model && bar.model.saving ? "" : ConfigGlyphs.save
            onClicked: question.ask(bar.note === "" ? bar.prompt : bar.prompt + "\n\n" + bar.note,
                                    function() { bar.confirmed() })

            BusySpinner {
                anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                width: 20
                height: 20
                color: Theme.onPrimary
                visible: bar.model !== null && bar.model.saving
                running: visible
            }
        }
    }

    QuestionDialog {
        id: question
        objectName: "saveQuestion"
        title: "Вы уверены?"
        answers: [{ text: "Отмена", name: "cancelButton" },
                  { text: "Сохранить", filled: true, name: "confirmButton" }]
    }
}
