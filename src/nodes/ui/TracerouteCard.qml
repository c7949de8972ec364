import QtQuick
import QtQuick.Controls
import TarvoltMesh
import TarvoltMesh.Nodes

// The newest traceroute to the node and, from the second one on, the way to the history.
SectionCard {
    id: card

    property double nodeNum
    readonly property var history: NodesUi.traceHistory(nodeNum)
    property int tick: 0

    visible: history !== null && history.count > 0
    title: "Трассировка маршрута"

    Timer {
        interval: 10000
        repeat: true
        // Re-read at every tick and whenever the history changes: it stops once nothing waits.
        running: card.visible && card.tick + card.history.count >= 0 && NodesUi.tracePending(card.nodeNum)
        onTriggered: card.tick++
    }

    Repeater {
        model: card.history
        MeshTile {
            required property var model
            required property int index
            visible: index === 0
            width: card.width
            title: NodesUi.dateTimeText(model.time)
            subtitle: card.tick >= 0 && model.summary !== undefined ? NodesUi.traceSummaryAt(model.tracerouteId, card.nodeNum) : ""
            trailing: Component {
                Icon {
                    glyph: model.answered || (card.tick >= 0 ? NodesUi.traceSummaryAt(model.tracerouteId, card.nodeNum) : "") !== "нет ответа" ? NodeGlyphs.route : NodeGlyphs.wifiOff
                    color: Theme.onSurfaceVariant
                }
            }
            tapAction: model.answered ? () => AppRouter.push("/traceroute/" + model.tracerouteId) : null
        }
    }
    MeshTile {
        visible: card.history !== null && card.history.count >= 2
        width: card.width
        title: "Журнал трассировки маршрута"
        subtitle: card.history ? String(card.history.count) : ""
        trailing: Component { Icon { glyph: Icons.chevronRight; color: Theme.onSurfaceVariant } }
        tapAction: () => AppRouter.push("/node/" + card.nodeNum + "/traceroutes")
    }
}
