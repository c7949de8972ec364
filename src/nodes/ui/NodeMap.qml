import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Map

// The small map of the node page's position card: the point at zoom 13 under a red pin; it
// takes no input at all.
Rectangle {
    id: box

    property double latitude
    property double longitude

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
}
