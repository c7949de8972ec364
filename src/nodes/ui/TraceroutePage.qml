import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Nodes

// One traceroute: when answered, the map of the route and the hops both ways.
Page {
    id: page

    property var tracerouteId
    property string address
    property bool hasBack: true
    readonly property TracerouteController trace: TracerouteController { tracerouteId: Number(page.tracerouteId) }

    title: trace.title
    background: Rectangle { color: Theme.background }
    header: AppBar { title: page.title; hasBack: page.hasBack }

    EmptyState {
        anchors.fill: parent
        visible: !page.trace.exists
        glyph: NodeGlyphs.route
        message: "Трассировка не найдена"
    }

    RouteMap {
        id: routeMap
        visible: page.trace.exists && page.trace.answered
        width: parent.width
        height: visible ? Math.round((page.Window.height > 0 ? page.Window.height : 720) * 0.42) : 0
        legs: page.trace.legs
        markers: page.trace.markers
    }

    PageScroll {
        id: flick
        anchors.topMargin: routeMap.height
        visible: page.trace.exists
        clip: true
        spacing: 8
        KitText {
            width: parent.width
            wrapMode: Text.Wrap
            text: page.trace.line
            textFormat: Text.PlainText
            font.pixelSize: Theme.bodySmall
            color: Theme.onSurfaceVariant
        }
        KitText {
            visible: !page.trace.answered
            width: parent.width
            wrapMode: Text.Wrap
            text: "Был отправлен запрос трассировки маршрута, ответа получено не было."
            color: Theme.onSurface
        }
        PathBlock { width: parent.width; title: page.trace.forwardTitle; tint: "#43A047"; hops: page.trace.forward }
        PathBlock { width: parent.width; title: page.trace.backTitle; tint: "#1E88E5"; hops: page.trace.back }
    }

    component PathBlock: Column {
        id: block
        property string title
        property color tint
        property var hops: []
        visible: hops.length > 0
        spacing: 6
        topPadding: 8
        Row {
            spacing: 8
            Rectangle { width: 16; height: 4; radius: 2; color: block.tint; anchors.verticalCenter: parent.verticalCenter }
            // A small title: 14 px, medium weight.
            Label { objectName: "pathTitle"; text: block.title; font.pixelSize: 14; font.weight: Font.Medium; color: Theme.onSurface }
        }
        Repeater {
            model: block.hops
            Row {
                required property var modelData
                width: block.width
                spacing: 8
                Rectangle { width: 8; height: 8; radius: 4; color: block.tint; anchors.verticalCenter: parent.verticalCenter }
                Label {
                    width: Math.min(implicitWidth, block.width - 120)
                    text: modelData.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.onSurface
                }
                Icon { objectName: "hopUnplaced"; visible: !modelData.placed; glyph: NodeGlyphs.locationOff; size: 14; color: Theme.disabledContent; anchors.verticalCenter: parent.verticalCenter }
                Label { visible: modelData.snr !== ""; text: modelData.snr; font.pixelSize: Theme.bodySmall; color: Theme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
            }
        }
    }
}
