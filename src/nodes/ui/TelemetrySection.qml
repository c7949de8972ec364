import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Nodes

// The "Телеметрия" card of the node page: one row per kind with samples and the request menu.
SectionCard {
    id: card

    property double nodeNum
    // The node page's commands (requests go through them).
    required property NodeActionsController can
    TelemetrySummaryController {
        id: summary
        nodeNum: card.nodeNum
    }
    readonly property var kinds: summary.kinds

    title: "Телеметрия"

    Repeater {
        model: card.kinds
        MeshTile {
            required property var modelData
            width: card.width
            title: modelData.title
            subtitle: modelData.age
            trailing: Component { Icon { glyph: NodeGlyphs.chart; color: Theme.onSurfaceVariant } }
            tapAction: () => Navigation.push("/node/" + card.nodeNum + "/telemetry/" + modelData.kind)
        }
    }
    MeshTile {
        width: card.width
        title: "Запросить телеметрию"
        subtitle: card.kinds.length === 0 ? "Замеров по радио пока нет" : "Нода ответит текущими значениями"
        trailing: Component {
            IconButton {
                objectName: "requestTelemetry"
                hint: "Запросить телеметрию"
                enabled: card.can.canRequestTelemetry
                icon.name: NodeGlyphs.refresh
                tint: enabled ? Theme.primary : Theme.onSurfaceVariant
                onClicked: menu.open()
                KitMenu {
                    id: menu
                    objectName: "telemetryRequestMenu"
                    y: parent.height
                    KitMenuItem { text: "Метрики устройства"; onTriggered: card.can.requestTelemetry("device") }
                    KitMenuItem { text: "Метрики окружения"; onTriggered: card.can.requestTelemetry("environment") }
                    KitMenuItem { text: "Метрики качества воздуха"; onTriggered: card.can.requestTelemetry("airQuality") }
                    KitMenuItem { text: "Метрики питания"; onTriggered: card.can.requestTelemetry("power") }
                    KitMenuItem { text: "Локальная статистика"; onTriggered: card.can.requestLocalStats() }
                }
            }
        }
    }
}
