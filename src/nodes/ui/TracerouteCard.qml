import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Nodes

// The newest traceroute to the node and, from the second one on, the way to the history.
SectionCard {
    id: card

    property double nodeNum
    TracerouteLogController {
        id: log
        nodeNum: card.nodeNum
    }

    visible: log.count > 0
    title: "Трассировка маршрута"

    MeshTile {
        id: newestTile
        readonly property var newest: log.count > 0 ? log.rows[0] : null
        visible: newest !== null
        width: card.width
        title: newest ? newest.time : ""
        subtitle: newest ? newest.summary : ""
        // A request that got no answer: a crossed-out wireless mark in the disabled colour.
        readonly property bool noAnswer: newest !== null && newest.noAnswer
        trailing: Component {
            Icon {
                objectName: "newestTraceMark"
                glyph: newestTile.noAnswer ? NodeGlyphs.wifiOff : NodeGlyphs.route
                color: newestTile.noAnswer ? Theme.disabledContent : Theme.onSurfaceVariant
            }
        }
        tapAction: newest && newest.answered ? () => Navigation.push("/traceroute/" + newest.id) : null
    }
    MeshTile {
        visible: log.count >= 2
        width: card.width
        title: "Журнал трассировки маршрута"
        subtitle: String(log.count)
        trailing: Component { Icon { glyph: Icons.chevronRight; color: Theme.onSurfaceVariant } }
        tapAction: () => Navigation.push("/node/" + card.nodeNum + "/traceroutes")
    }
}
