import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Config

// Whether this computer carries the radio's MQTT traffic, with the proxy's state and traffic.
// Until the saved configuration asks for the proxy it only asks to save.
Column {
    id: card

    property bool wanted

    spacing: 8

    WarningNote {
        width: card.width
        visible: !card.wanted
        text: "Сохраните настройки: прокси подключится, когда клиент-прокси будет включён в ноде."
    }

    MqttProxyCardController { id: proxy }

    Component {
        id: statusLine
        KitText {
            objectName: "proxyStatus"
            text: proxy.statusText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.bodyMedium
            color: proxy.statusTone === MqttProxyCardController.Good ? Theme.primary
                 : proxy.statusTone === MqttProxyCardController.Bad ? Theme.error : Theme.onSurface
        }
    }

    SectionCard {
        width: card.width
        visible: card.wanted
        MeshTile {
            title: "Подключение к MQTT через прокси"
            subtitleElement: proxy.proxyOn ? statusLine : null
            leading: Component { Icon { glyph: ConfigGlyphs.server; color: Theme.onSurfaceVariant } }
            trailing: Component {
                KitSwitch {
                    objectName: "proxySwitch"
                    checked: proxy.proxyOn
                    Accessible.name: "Подключение к MQTT через прокси"
                    onToggled: proxy.setProxyOn(checked)
                }
            }
        }
        MeshTile {
            objectName: "proxyTraffic"
            visible: proxy.showTraffic
            title: "Трафик"
            subtitle: proxy.traffic
            leading: Component { Icon { glyph: ConfigGlyphs.swapVert; color: Theme.onSurfaceVariant } }
        }
    }
}
