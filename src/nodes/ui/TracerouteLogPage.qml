import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Nodes

// The traceroutes sent to one node, newest first.
Page {
    id: page

    property var nodeNum
    property string address
    property bool hasBack: true

    TracerouteLogController {
        id: log
        nodeNum: Number(page.nodeNum)
    }

    title: "Журнал трассировки маршрута"
    background: Rectangle { color: Theme.background }
    header: AppBar { title: page.title; hasBack: page.hasBack; scrolled: !list.atYBeginning }

    EmptyState {
        anchors.fill: parent
        visible: log.count === 0
        glyph: NodeGlyphs.route
        message: "Трассировок нет"
    }
    // A centred column on a wide window, like every detail page.
    ListView {
        id: list
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, Kit.pageColumnWidth + 32)
        model: log.rows
        clip: true
        delegate: Column {
            required property var modelData
            width: ListView.view.width
            MeshTile {
                width: parent.width
                title: modelData.time + " · " + modelData.target
                subtitle: modelData.summary
                trailing: modelData.answered ? chevron : null
                tapAction: modelData.answered ? () => Navigation.push("/traceroute/" + modelData.id) : null
            }
            Rectangle { width: parent.width; height: 1; color: Theme.outlineVariant }
        }
    }
    Component { id: chevron; Icon { glyph: Icons.chevronRight; color: Theme.onSurfaceVariant } }
}
