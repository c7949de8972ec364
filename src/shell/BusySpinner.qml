import QtQuick
import TarvoltMesh

// A small turning arc for "something runs" inside a control.
Item {
    id: spinner

    property bool running: true
    property color color: Theme.primary

    implicitWidth: 18
    implicitHeight: 18
    Accessible.ignored: true

    Canvas {
        id: arc
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const line = Math.max(2, width / 9)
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
