import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Settings

// "Позиция телефона": sharing the computer's position with the own node, how often, and how it
// goes.
SectionCard {
    id: card

    required property var vm

    title: "Позиция телефона"

    Column {
        width: card.width
        SwitchRow {
            objectName: "positionShare"
            title: "Передавать позицию своей ноде"
            subtitle: "Для нод без GPS: координаты телефона уходят только своей ноде, в сеть их рассылает прошивка по своим настройкам. Работает, пока приложение открыто и подключено."
            checked: card.vm.settings.positionShare
            onToggled: function(on) { card.vm.settings.positionShare = on }
        }
        RowDivider { visible: card.vm.settings.positionShare }
        Flow {
            objectName: "intervalChips"
            visible: card.vm.settings.positionShare
            x: 16
            width: card.width - 32
            topPadding: 12
            bottomPadding: 12
            spacing: 8
            Label {
                height: 32
                verticalAlignment: Text.AlignVCenter
                text: "Не чаще чем раз в"
                textFormat: Text.PlainText
                font.pixelSize: Theme.bodyMedium
                color: Theme.onSurface
            }
            Repeater {
                model: card.vm.intervals()
                delegate: ChoiceChip {
                    required property int modelData
                    objectName: "interval_" + modelData
                    text: modelData + " мин"
                    chosen: card.vm.intervalMin === modelData
                    onClicked: card.vm.setInterval(modelData)
                }
            }
        }
        RowDivider { visible: card.vm.settings.positionShare }
        MeshTile {
            objectName: "shareStatus"
            visible: card.vm.settings.positionShare
            title: "Состояние"
            subtitle: card.vm.shareStatus
        }
    }
}
