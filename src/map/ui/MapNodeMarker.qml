import QtQuick
import QtQuick.Shapes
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

    // The red glow of a highlighted node, made for it only: red at 60 % spread 6 px beyond the
    // marker and blurred by 16 px (a Gaussian fall-off from the spread's edge).
    Loader {
        active: marker.highlighted
        anchors.centerIn: parent
        sourceComponent: Shape {
            objectName: "markerGlow"
            width: 92
            height: 92
            ShapePath {
                strokeColor: "transparent"
                fillGradient: RadialGradient {
                    centerX: 46
                    centerY: 46
                    centerRadius: 46
                    focalX: 46
                    focalY: 46
                    GradientStop { position: 0.435; color: Qt.rgba(1, 0, 0, 0.44) }
                    GradientStop { position: 0.565; color: Qt.rgba(1, 0, 0, 0.30) }
                    GradientStop { position: 0.652; color: Qt.rgba(1, 0, 0, 0.205) }
                    GradientStop { position: 0.739; color: Qt.rgba(1, 0, 0, 0.124) }
                    GradientStop { position: 0.826; color: Qt.rgba(1, 0, 0, 0.065) }
                    GradientStop { position: 0.913; color: Qt.rgba(1, 0, 0, 0.03) }
                    GradientStop { position: 1.0; color: Qt.rgba(1, 0, 0, 0) }
                }
                PathAngleArc { centerX: 46; centerY: 46; radiusX: 46; radiusY: 46; sweepAngle: 360 }
            }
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
