import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Connection

// The connection page's recent endpoints, under the switch that connects to the last one at start.
SectionCard {
    id: card

    required property ConnectionModel screen

    title: "Недавние"


    Item {
        width: parent.width
        implicitHeight: Math.max(56, autoLabel.implicitHeight + 16)
        RowLayout {
            anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
            KitText {
                id: autoLabel
                Layout.fillWidth: true
                text: "Подключаться к последней ноде при запуске"
                wrapMode: Text.Wrap
                font.pixelSize: Theme.bodyLarge
                color: Theme.onSurface
            }
            KitSwitch {
                objectName: "autoConnectSwitch"
                Accessible.name: autoLabel.text
                checked: card.screen.autoConnect
                onToggled: card.screen.setAutoConnect(checked)
            }
        }
    }
    Repeater {
        // The rows join the card; the repeater itself takes no place in it.
        visible: false
        model: card.screen.recent
        delegate: MeshTile {
            required property int index
            required title
            required property string lines
            required property string kind
            objectName: "recentRow"
            width: parent ? parent.width : 0
            subtitle: lines
            leading: Component {
                Icon {
                    glyph: kind === "ble" ? ConnectionGlyphs.bluetooth : kind === "serial" ? ConnectionGlyphs.usb : ConnectionGlyphs.wifi
                    color: Theme.onSurfaceVariant
                }
            }
            trailing: Component {
                IconButton {
                    icon.name: ConnectionGlyphs.close
                    hint: "Забыть"
                    onClicked: card.screen.forgetRecent(index)
                }
            }
            tapAction: function() { card.screen.connectRecent(index) }
        }
    }
    MeshTile {
        visible: card.screen.recent.count === 0
        width: parent.width
        title: "Пока пусто"
        subtitle: "Здесь появятся ноды, к которым вы подключались"
        leading: Component { Icon { glyph: ConnectionGlyphs.history; color: Theme.onSurfaceVariant } }
    }
}
