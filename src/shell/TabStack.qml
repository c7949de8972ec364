import QtQuick
import QtQuick.Controls
import TarvoltMesh
import TarvoltMesh.Kit

// One stack of pages that follows the router: the stack of a shell tab, or (tab -1) the pages
// above the shell. Entries whose key stays keep their page; the rest are built anew, except the
// top page of a split screen in a wide window that takes another item of its list: a page that
// says so (`followsRoute`) is handed the new parameters and stays, so its list keeps its place.
StackView {
    id: view

    required property int tab
    // A tab's pages are built once it is first shown.
    property bool active: tab < 0 || AppRouter.visited(tab)
    property var keys: []
    property var pages: []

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
        if (popping) {
            const operation = pushing || keys.length === 0 ? StackView.Immediate : StackView.PopTransition
            if (keep === 0)
                view.clear(operation)
            else
                view.pop(view.get(keep - 1, StackView.DontLoad), operation)
        }
        for (let i = keep; i < wanted.length; ++i) {
            const entry = wanted[i]
            const animate = i === wanted.length - 1 && depth > 0 && !entry.immediate && keys.length > 0
            view.push(entry.page, entry.properties, animate ? StackView.PushTransition : StackView.Immediate)
        }
        keys = wanted.map(entry => entry.key)
        pages = wanted.map(entry => entry.page)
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
