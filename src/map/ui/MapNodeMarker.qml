import QtQuick
import TarvoltMesh.Kit

// One node on the map: its avatar in a ring whose colour says what the node is to the user.
Item {
    id: marker

    property double num
    property string shortName
    property string ring: "plain"
    property int ringWidth: 2
    property bool favorite: false
    property bool stale: false
    property bool highlighted: false

    width: 40
    height: 40
    opacity: stale && !highlighted ? 0.5 : 1.0

    function ringColor() {
        switch (ring) {
        case "highlighted": return "#B71C1C"
        case "own": return Theme.tertiary
        case "favorite": return "#FFC107"
        case "spoofed": return "#FF5722"
        case "corrected": return "#9C27B0"
        }
        return Theme.surface
    }

    // The red glow of a highlighted node: rings fading outwards.
    Repeater {
        model: marker.highlighted ? 5 : 0
        Rectangle {
            required property int index
            anchors.centerIn: parent
            width: 40 + 12 + index * 4
            height: width
            radius: width / 2
            color: "transparent"
            border.color: Qt.rgba(1, 0, 0, 0.6 * (1 - index / 5))
            border.width: 3
        }
    }
    // A soft shadow.
    Rectangle {
        x: 1
        y: 2
        width: 40
        height: 40
        radius: 20
        color: Qt.rgba(0, 0, 0, 0.25)
    }
    Rectangle {
        objectName: "markerRing"
        width: 40
        height: 40
        radius: 20
        color: marker.ringColor()
    }
    NodeAvatar {
        anchors.centerIn: parent
        size: marker.ringWidth === 3 ? 34 : 36
        nodeNum: marker.num
        shortName: marker.shortName
    }
    Text {
        visible: marker.favorite
        x: 28
        y: -6
        text: "\ue838"
        font.family: "Material Icons"
        font.pixelSize: 16
        color: "#FFC107"
        style: Text.Outline
        styleColor: Qt.rgba(0, 0, 0, 0.35)
    }
}
