import QtQuick
import QtQuick.Shapes
import TarvoltMesh.Kit

// The one busy indicator of the program: a turning arc in the primary colour. 18 pixels inside a
// control (which names what runs), larger on its own on a page; then `label` says what runs
// (e.g. "Загрузка") and screen readers announce it. The arc is a shape of the scene graph, drawn
// in the very frame the spinner first shows (a short wait shows it too).
Item {
    id: spinner

    property bool running: true
    property color color: Theme.primary
    property string label

    implicitWidth: 18
    implicitHeight: 18
    Accessible.role: Accessible.Animation
    Accessible.name: label
    Accessible.ignored: label === "" || !running

    Shape {
        id: arc
        anchors.fill: parent
        readonly property real line: Math.max(2, Math.min(4, width / 9))
        readonly property real radius: Math.max(0, (Math.min(width, height) - line) / 2)
        // Smooth edges: the shape is drawn into a multisampled layer.
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: spinner.color
            strokeWidth: arc.line
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: arc.width / 2
                centerY: arc.height / 2
                radiusX: arc.radius
                radiusY: arc.radius
                startAngle: 0
                sweepAngle: 270
            }
        }
        RotationAnimator on rotation {
            running: spinner.running && spinner.visible
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
        }
    }
}
