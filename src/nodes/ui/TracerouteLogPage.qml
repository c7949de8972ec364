import QtQuick
import QtQuick.Controls
import TarvoltMesh
import TarvoltMesh.Nodes

// The traceroutes sent to one node, newest first.
Page {
    id: page

    property var nodeNum
    property string address
    property bool hasBack: true
    readonly property var history: NodesUi.traceHistory(Number(nodeNum))
    property int tick: 0

    title: "Журнал трассировки маршрута"
    background: Rectangle { color: Theme.background }
    header: AppBar { title: page.title; hasBack: page.hasBack; scrolled: !list.atYBeginning }

    Timer {
        interval: 10000
        repeat: true
        running: page.tick + (page.history ? page.history.count : 0) >= 0 && NodesUi.tracePending(Number(page.nodeNum))
        onTriggered: page.tick++
    }

    EmptyState {
        anchors.fill: parent
        visible: !page.history || page.history.count === 0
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
        model: page.history
        clip: true
        delegate: Column {
            required property var model
            width: ListView.view.width
            MeshTile {
                width: parent.width
                title: NodesUi.dateTimeText(model.time) + " · " + NodesUi.longName(model.target)
                subtitle: page.tick >= 0 && model.summary !== undefined ? NodesUi.traceSummaryAt(model.tracerouteId, Number(page.nodeNum)) : ""
                trailing: model.answered ? chevron : null
                tapAction: model.answered ? () => AppRouter.push("/traceroute/" + model.tracerouteId) : null
            }
            Rectangle { width: parent.width; height: 1; color: Theme.outlineVariant }
        }
    }
    Component { id: chevron; Icon { glyph: Icons.chevronRight; color: Theme.onSurfaceVariant } }
}
