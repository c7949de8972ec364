import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Config

// The fixed position card of the position page: the switch, and while it is on the two ways of
// setting the position (the computer's location service or the map picker, a page of its own
// whose saved position comes back to this card).
SectionCard {
    id: tile

    required property Page page

    title: "Фиксированная позиция"

    FixedPositionTileController {
        id: fixed
        onFailed: (text) => { if (tile.page.visible) Toasts.show(text, Toasts.Error) }
    }

    MeshTile {
        title: "Фиксированная позиция"
        subtitle: fixed.subtitle
        wrapsText: true
        // Set as every switch row's help text is.
        subtitleElement: Component {
            KitText {
                objectName: "fixedPositionSubtitle"
                text: fixed.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.bodySmall
                color: Theme.onSurfaceVariant
            }
        }
        leading: Component {
            Item {
                implicitWidth: 24
                implicitHeight: 24
                BusySpinner { anchors.fill: parent; visible: fixed.busy; running: visible }
                Icon { visible: !fixed.busy; glyph: ConfigGlyphs.locationOn; color: Theme.onSurfaceVariant }
            }
        }
        trailing: Component {
            KitSwitch {
                id: toggle
                objectName: "fixedPositionSwitch"
                checked: fixed.on
                enabled: fixed.commandsEnabled
                Accessible.name: "Фиксированная позиция"
                onToggled: {
                    if (fixed.toggle(checked)) removeQuestion.ask("Это отключит фиксированную позицию и удалит текущую установленную позицию.",
                                                                 function() { fixed.remove() })
                    toggle.checked = Qt.binding(function() { return fixed.on })
                }
            }
        }
    }

    Column {
        width: tile.width
        visible: fixed.on
        padding: 16
        spacing: 8
        TonalButton {
            objectName: "fixedFromPhone"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(tile.width - 32, 320)
            text: "Установить с телефона"
            icon.name: ConfigGlyphs.myLocation
            enabled: fixed.commandsEnabled
            onClicked: fixed.fromPhone()
        }
        TonalButton {
            objectName: "fixedManual"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(tile.width - 32, 320)
            text: "Установить вручную"
            icon.name: ConfigGlyphs.editLocation
            enabled: fixed.commandsEnabled
            onClicked: {
                fixed.askManual()
                Navigation.push("/settings/position/fixed")
            }
        }
    }

    QuestionDialog {
        id: removeQuestion
        title: "Remove Fixed Position"
        answers: [{ text: "Отмена", name: "cancelButton" },
                  { text: "Удалить", filled: true, destructive: true, name: "confirmButton" }]
    }
}
