import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Config

// The cards of a settings form: one card per run of shown fields of the same group, the group as
// its title. The views of `inlineComponent` follow the card whose group is `inlineGroup`.
//
//   SettingsFormView { model: controller.form; width: parent.width }
Column {
    id: view

    // The form (SettingsFormModel of a page controller); null draws nothing.
    property SettingsFormModel model
    // Placed right after the card of this group.
    property string inlineGroup
    property Component inlineComponent

    spacing: 20

    QuestionDialog {
        id: choiceWarning
        objectName: "choiceWarningDialog"
        title: "Вы уверены?"
    }

    Repeater {
        model: view.model ? view.model.cards : null
        delegate: Column {
            id: card
            required property string title
            required property string group
            required property var fields
            width: view.width
            spacing: 20

            SectionCard {
                width: card.width
                title: card.title
                Repeater {
                    model: card.fields
                    delegate: FormFieldControl {
                        required property var modelData
                        field: modelData
                        warningDialog: choiceWarning
                        width: card.width
                    }
                }
            }
            Loader {
                width: card.width
                active: view.inlineComponent !== null && view.inlineGroup !== "" && card.group === view.inlineGroup
                visible: active
                sourceComponent: view.inlineComponent
            }
        }
    }
}
