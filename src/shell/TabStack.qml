import QtQuick
import QtQuick.Controls
import TarvoltMesh
import TarvoltMesh.Kit

// One stack of pages that follows the router: the stack of a shell tab, or (tab -1) the pages
// above the shell. Entries whose key stays keep their page; the rest are built anew, except the
// top page of a split screen in a wide window that takes another item of its list: a page that
// says so (`followsRoute`) is handed the new parameters and stays, so its list keeps its place.
// The page of a route that slides (`slides`) comes in from the right over the page below it,
// leaves the same way, and is dragged back from the left edge. The page of a split route comes
// and goes without a transition while the window is wide, so that the detail pane beside the
// list changes at once.
StackView {
    id: view

    required property int tab
    // A tab's pages are built once it is first shown.
    property bool active: tab < 0 || AppRouter.visited(tab)
    property var keys: []
    property var pages: []
    property var slides: []
    property var splits: []
    // The style's own transitions, for every page that does not slide.
    property var standard: null
    readonly property bool topSlides: depth > 1 && slides.length === depth && slides[depth - 1] === true
    // Nothing in the stack moves: the top page alone is shown.
    readonly property bool still: !busy && edge.page === null && !settle.running

    // A page's background fills its whole area. The top page of a still stack lies over nothing
    // but the window, which is cleared to the background colour: a background of that colour
    // would only paint the same pixels again (on a software rasterizer as much as all the rest of
    // a still frame). It is drawn while the page moves over another one, or in a colour of its own.
    function drawBackgroundWhenNeeded(page) {
        const background = page ? page.background : null
        if (!background || background.color === undefined)
            return
        background.visible = Qt.binding(() => !(view.still && view.currentItem === page && !!view.Window.window
                                                && Qt.colorEqual(background.color, view.Window.window.color)))
    }

    function entries() {
        return tab < 0 ? AppRouter.aboveStack() : AppRouter.stack(tab)
    }

    function sync() {
        if (!active)
            return
        const wanted = entries()
        let keep = 0
        while (keep < keys.length && keep < wanted.length && keys[keep] === wanted[keep].key)
            keep++
        if (keep > 0 && keep === keys.length - 1 && keep === wanted.length - 1 && wanted[keep].immediate
                && pages[keep] === wanted[keep].page) {
            const top = view.get(keep, StackView.DontLoad)
            if (top && top.followsRoute === true) {
                const properties = wanted[keep].properties
                for (const name in properties)
                    top[name] = properties[name]
                keep++
            }
        }
        const popping = keep < depth
        const pushing = keep < wanted.length
        if (!standard)
            standard = { pushEnter: pushEnter, pushExit: pushExit, popEnter: popEnter, popExit: popExit }
        if (popping) {
            const leavingSlides = slides[depth - 1] === true
            popExit = leavingSlides ? slideOut : standard.popExit
            popEnter = leavingSlides ? holdBelow : standard.popEnter
            const leavingSplit = splits[depth - 1] === true && AppRouter.wide
            const operation = pushing || keys.length === 0 || leavingSplit ? StackView.Immediate
                                                                           : StackView.PopTransition
            if (keep === 0)
                view.clear(operation)
            else
                view.pop(view.get(keep - 1, StackView.DontLoad), operation)
        }
        for (let i = keep; i < wanted.length; ++i) {
            const entry = wanted[i]
            const animate = i === wanted.length - 1 && depth > 0 && !entry.immediate && keys.length > 0
            pushEnter = entry.slides === true ? slideIn : standard.pushEnter
            pushExit = entry.slides === true ? holdBelow : standard.pushExit
            drawBackgroundWhenNeeded(
                view.push(entry.page, entry.properties, animate ? StackView.PushTransition : StackView.Immediate))
        }
        keys = wanted.map(entry => entry.key)
        pages = wanted.map(entry => entry.page)
        slides = wanted.map(entry => entry.slides === true)
        splits = wanted.map(entry => entry.split === true)
    }

    Transition {
        id: slideIn
        NumberAnimation { property: "x"; from: view.width; to: 0; duration: 350; easing.type: Easing.OutCubic }
    }
    Transition {
        id: slideOut
        // From wherever a drag left the page.
        NumberAnimation { property: "x"; to: view.width; duration: 250; easing.type: Easing.OutCubic }
    }
    // The page below stays in place, shown, while the sliding page moves over it.
    Transition {
        id: holdBelow
        PauseAnimation { duration: 350 }
    }

    // The left edge of a sliding page: dragged right, the page follows the pointer, showing the
    // page below; let go past a third of the width it goes back, else it returns.
    MouseArea {
        id: edge
        objectName: "edgeBack"
        z: 10
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        width: 20
        enabled: view.topSlides && !view.busy
        visible: enabled
        property var page: null
        property var below: null
        property real startX: 0
        onPressed: mouse => {
            page = view.currentItem
            below = view.get(view.depth - 2, StackView.DontLoad)
            startX = mapToItem(view, mouse.x, 0).x
            if (below)
                below.visible = true
        }
        onPositionChanged: mouse => {
            if (page)
                page.x = Math.max(0, mapToItem(view, mouse.x, 0).x - startX)
        }
        onReleased: finish(page !== null && page.x > view.width / 3)
        onCanceled: finish(false)
        function finish(back) {
            const dragged = page
            page = null
            if (!dragged)
                return
            if (back && AppRouter.back())
                return
            settle.target = dragged
            settle.start()
        }
    }
    NumberAnimation {
        id: settle
        property: "x"
        to: 0
        duration: 200
        easing.type: Easing.OutCubic
        onFinished: if (edge.below && view.currentItem !== edge.below) edge.below.visible = false
    }

    onActiveChanged: sync()
    Component.onCompleted: sync()

    Connections {
        target: AppRouter
        function onStackChanged(changedTab) {
            if (changedTab === view.tab)
                view.sync()
        }
        function onAboveChanged() {
            if (view.tab < 0)
                view.sync()
        }
        function onCurrentTabChanged() {
            if (!view.active && AppRouter.visited(view.tab))
                view.active = true
        }
    }
}
