import QtQuick
import TarvoltMesh.Chat

// A let-go bubble springs back to its place; one spring serves the list, as one bubble is
// dragged at a time (one still springing when another is let go is put in place at once).
QtObject {
    id: spring

    property SwipeTracker tracker: null
    property real progress: 0
    onProgressChanged: {
        if (tracker)
            tracker.springBack(progress)
    }
    readonly property NumberAnimation animation: NumberAnimation {
        target: spring
        property: "progress"
        from: 0
        to: 1
        duration: 180
    }

    // Springs the bubble of `swipe` back.
    function release(swipe) {
        if (animation.running && tracker !== swipe)
            animation.complete()
        animation.stop()
        tracker = swipe
        progress = 0
        animation.restart()
    }
    // The bubble of `swipe` is taken again: it stops where it is.
    function hold(swipe) {
        if (tracker === swipe)
            animation.stop()
    }
}
