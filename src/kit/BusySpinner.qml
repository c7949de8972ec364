import QtQuick
import TarvoltMesh.Kit

// The one busy indicator of the program: a turning arc in the primary colour. 18 pixels inside a
// control (which names what runs), larger on its own on a page; then `label` says what runs
// (e.g. "Загрузка") and screen readers announce it.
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

    Canvas {
        id: arc
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const line = Math.max(2, Math.min(4, width / 9))
            ctx.lineWidth = line
            ctx.lineCap = "round"
            ctx.strokeStyle = spinner.color
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, (Math.min(width, height) - line) / 2, 0, Math.PI * 1.5)
            ctx.stroke()
        }
        Connections {
            target: spinner
            function onColorChanged() { arc.requestPaint() }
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
