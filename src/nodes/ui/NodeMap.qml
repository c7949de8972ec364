import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Map

// The small map of the node page's position card: the point at zoom 13 under a red pin; it
// takes no input at all. Its corners are rounded by 8 px: a clip is square, so the corners
// outside the rounding are painted over in the colour of the card beneath.
Rectangle {
    id: box

    property double latitude
    property double longitude
    // What lies around the map: the position card.
    property color cornerColor: Theme.surfaceContainerLow

    radius: 8
    clip: true
    color: "#E0E0E0"

    MeshMapView {
        id: map
        anchors.fill: parent
        interactive: false
        darkTheme: Theme.dark
        backgroundColor: "#E0E0E0"
        function place() { moveTo(box.latitude, box.longitude, 13) }
        Component.onCompleted: place()
        onWidthChanged: place()
        onHeightChanged: place()

        Icon {
            readonly property point at: map.projection.project(box.latitude, box.longitude)
            x: at.x - width / 2
            y: at.y - height
            glyph: NodeGlyphs.place
            size: 32
            color: "#E53935"
        }

        MapAttribution {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            compact: true
            text: map.attribution
        }
    }

    Canvas {
        id: corners
        objectName: "mapCorners"
        anchors.fill: parent
        z: 1
        onPaint: {
            const ctx = getContext("2d")
            const w = width, h = height, r = box.radius
            ctx.reset()
            ctx.fillStyle = box.cornerColor
            ctx.beginPath()
            ctx.moveTo(0, 0); ctx.lineTo(r, 0); ctx.arc(r, r, r, -Math.PI / 2, Math.PI, true); ctx.closePath()
            ctx.moveTo(w, 0); ctx.lineTo(w, r); ctx.arc(w - r, r, r, 0, -Math.PI / 2, true); ctx.closePath()
            ctx.moveTo(w, h); ctx.lineTo(w - r, h); ctx.arc(w - r, h - r, r, Math.PI / 2, 0, true); ctx.closePath()
            ctx.moveTo(0, h); ctx.lineTo(0, h - r); ctx.arc(r, h - r, r, Math.PI, Math.PI / 2, true); ctx.closePath()
            ctx.fill()
        }
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        Connections {
            target: box
            function onCornerColorChanged() { corners.requestPaint() }
        }
    }
}
