import QtQuick
import QtQuick.Templates as T
import TarvoltMesh.Kit

// The kit's linear progress bar: a 4-pixel rounded track with the indicator in the primary colour.
// Determinate, it fills to `value` between `from` and `to`; indeterminate, a segment runs along the
// track for as long as the bar is shown. `label` says what runs (e.g. "Загрузка"); screen readers
// announce it with the part done.
T.ProgressBar {
    id: control

    property string label

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 0

    Accessible.role: Accessible.ProgressBar
    Accessible.name: label
    // Qt Quick's accessibility offers a progress bar no value: the part done goes in its description.
    Accessible.description: indeterminate ? "" : Math.round(position * 100) + " %"

    contentItem: Item {
        implicitWidth: 120
        implicitHeight: 4

        Rectangle {
            objectName: "progressIndicator"
            visible: !control.indeterminate
            width: Math.max(control.visualPosition > 0 ? height : 0, control.visualPosition * parent.width)
            height: 4
            x: control.mirrored ? parent.width - width : 0
            y: (parent.height - height) / 2
            radius: height / 2
            color: Theme.primary
        }

        // The running segment: half the track long, entering at one end and leaving at the other.
        Rectangle {
            id: segment
            objectName: "progressSegment"
            property real phase: 0
            readonly property real head: phase * parent.width * 1.5
            readonly property real tail: head - parent.width / 2
            readonly property real start: Math.max(0, tail)
            readonly property real end: Math.min(parent.width, head)
            visible: control.indeterminate && end > start
            x: control.mirrored ? parent.width - end : start
            y: (parent.height - height) / 2
            width: Math.max(0, end - start)
            height: 4
            radius: height / 2
            color: Theme.primary

            NumberAnimation on phase {
                running: control.indeterminate && control.visible
                from: 0
                to: 1
                duration: 1500
                loops: Animation.Infinite
                easing.type: Easing.InOutCubic
            }
        }
    }

    background: Rectangle {
        objectName: "progressTrack"
        implicitWidth: 120
        implicitHeight: 4
        y: (control.height - height) / 2
        height: 4
        radius: height / 2
        color: Theme.secondaryContainer
    }
}
