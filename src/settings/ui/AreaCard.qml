import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Settings

// "Дальние ноды": the distance filter, its radius and its centre.
SectionCard {
    id: card

    required property var vm

    title: "Дальние ноды"

    Column {
        width: card.width
        SwitchRow {
            objectName: "areaEnabled"
            title: "Скрывать ноды дальше радиуса"
            subtitle: "В списке и на карте. Ноды без координат и своя нода не скрываются."
            checked: card.vm.settings.nodesAreaEnabled
            onToggled: function(on) { card.vm.settings.nodesAreaEnabled = on }
        }
        RowDivider {}
        MeshTile {
            title: "Радиус"
            trailing: Component {
                KitTextField {
                    id: radius
                    objectName: "radiusField"
                    width: 120
                    implicitWidth: 120
                    text: card.vm.radiusText
                    validator: RegularExpressionValidator { regularExpression: /[0-9]{0,6}/ }
                    inputMethodHints: Qt.ImhDigitsOnly
                    Accessible.name: "Радиус, км"
                    onAccepted: card.vm.submitRadius(text)
                    // A new stored value replaces the text.
                    property string stored: card.vm.radiusText
                    onStoredChanged: text = stored
                }
            }
        }
        RowDivider {}
        SettingsRow {
            objectName: "areaCentre"
            title: "Центр"
            subtitle: card.vm.centreText
            onActivated: Navigation.replace("/settings/app/area")
        }
    }
}
