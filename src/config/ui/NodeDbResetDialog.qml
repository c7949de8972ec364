import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Config

// The node database reset question with the choice to keep favourites (always kept, and so
// ticked and locked, for the roles whose firmware keeps them).
QuestionDialog {
    id: dialog

    property bool locked: false
    property bool keep: true
    signal reset(bool keep)

    title: "Вы уверены?"
    answers: [{ text: "Отмена", name: "cancelButton" },
              { text: "Сброс NodeDB", filled: true, destructive: true, name: "confirmButton" }]
    onAboutToShow: keep = true
    onAccepted: reset(locked || keep)

    Column {
        width: dialog.availableWidth
        spacing: 4
        PageRow {
            objectName: "keepFavouritesRow"
            width: parent.width
            title: "Сохранить избранное?"
            checkable: true
            checked: dialog.locked || dialog.keep
            enabled: !dialog.locked
            leading: Component {
                Icon {
                    glyph: dialog.locked || dialog.keep ? ManageGlyphs.checked : ManageGlyphs.unchecked
                    color: Theme.primary
                }
            }
            onActivated: dialog.keep = !dialog.keep
        }
        KitText {
            visible: dialog.locked
            width: parent.width
            leftPadding: 16
            text: "При этой роли прошивка всегда сохраняет избранное."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.bodySmall
            color: Theme.onSurfaceVariant
        }
    }
}
