import QtQuick
import QtQuick.Controls
import TarvoltMesh
import TarvoltMesh.Nodes

// The "Телеметрия" card of the node page: one row per kind with samples and the request menu.
SectionCard {
    id: card

    property double nodeNum
    property bool onRadio: false
    readonly property var kinds: NodesUi.revision >= 0 ? NodesUi.telemetryKinds(nodeNum) : []

    title: "Телеметрия"

    Repeater {
        model: card.kinds
        MeshTile {
            required property var modelData
            width: card.width
            title: modelData.title
            subtitle: modelData.age
            trailing: Component { Icon { glyph: NodeGlyphs.chart; color: Theme.onSurfaceVariant } }
            tapAction: () => AppRouter.push("/node/" + card.nodeNum + "/telemetry/" + modelData.kind)
        }
    }
    MeshTile {
        width: card.width
        title: "Запросить телеметрию"
        subtitle: card.kinds.length === 0 ? "Замеров по радио пока нет" : "Нода ответит текущими значениями"
        trailing: Component {
            IconButton {
                enabled: NodesUi.canSend && card.onRadio
                icon.name: NodeGlyphs.refresh
                tint: enabled ? Theme.primary : Theme.onSurfaceVariant
                onClicked: menu.open()
                Menu {
                    id: menu
                    MenuItem { text: "Метрики устройства"; onTriggered: NodesUi.run("telemetry", card.nodeNum, "device") }
                    MenuItem { text: "Метрики окружения"; onTriggered: NodesUi.run("telemetry", card.nodeNum, "environment") }
                    MenuItem { text: "Метрики качества воздуха"; onTriggered: NodesUi.run("telemetry", card.nodeNum, "airQuality") }
                    MenuItem { text: "Метрики питания"; onTriggered: NodesUi.run("telemetry", card.nodeNum, "power") }
                    MenuItem { text: "Локальная статистика"; onTriggered: NodesUi.run("localStats", card.nodeNum) }
                }
            }
        }
    }
}
