import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import TarvoltMesh
import TarvoltMesh.Kit
import TarvoltMesh.Nodes

// The root view: the theme, the adaptive shell with the tab stacks, the pages above the shell
// and the toasts over everything.
Page {
    id: root
    objectName: "meshApp"
    // What a screen reader names the window's content.
    title: "Tarvolt Mesh"

    readonly property bool wide: Kit.isWide(width)
    // True once the window has drawn a frame since the view was made. The chrome the first frame
    // does not show (the bar of the other width, an empty link badge) is made then.
    property bool drawn: false
    Connections {
        target: root.Window.window
        enabled: !root.drawn
        function onFrameSwapped() { root.drawn = true }
    }
    // The theme changes in a short animation instead of a flash.
    property color animatedBackground: Theme.background
    Behavior on animatedBackground { ColorAnimation { duration: Theme.animationMs } }

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.primary
    Material.primary: Theme.primary
    Material.background: animatedBackground
    Material.foreground: Theme.onSurface

    // The window is cleared to the background before every frame: a fill of the whole window
    // under the shell would only be painted over again, and on a software rasterizer it costs as
    // much as everything else on a still screen.
    background: null
    Binding {
        target: root.Window.window
        when: root.Window.window !== null
        property: "color"
        value: root.animatedBackground
    }

    // The page on top of what is shown, and whether it has finished arriving.
    function currentPage() {
        return above.depth > 0 ? above.currentItem : shell.currentStack().currentItem
    }
    function pageSettled() {
        const stack = above.depth > 0 ? above : shell.currentStack()
        return !!stack.currentItem && !stack.busy && !above.busy
    }

    onWideChanged: AppRouter.wide = wide
    Component.onCompleted: {
        AppRouter.wide = wide
        CloseQuestion.viewReady = true
        QuitQuestion.viewReady = true
        raiseToasts(root.Window.window)
    }

    // The link badge at the end of every app bar.
    Component { id: linkBadgeComponent; LinkBadge { drawn: root.drawn } }
    Binding { target: KitSlots; property: "linkBadge"; value: linkBadgeComponent }

    AdaptiveShell {
        id: shell
        objectName: "adaptiveShell"
        anchors.fill: parent
        wide: root.wide
        drawn: root.drawn
        // Covered pages stay alive but need not be drawn or reached.
        visible: !above.covering
    }

    // Node and traceroute pages cover the whole window, above the shell.
    TabStack {
        id: above
        objectName: "aboveStack"
        anchors.fill: parent
        tab: -1
        readonly property bool covering: depth > 0 && !busy
        visible: depth > 0
    }

    // The one question before the first close into the tray, made while it is asked.
    Component.onDestruction: {
        if (CloseQuestion)
            CloseQuestion.viewReady = false
        if (QuitQuestion)
            QuitQuestion.viewReady = false
    }
    Loader {
        active: CloseQuestion.open
        sourceComponent: QuestionDialog {
            objectName: "closeQuestion"
            title: CloseQuestion.title
            text: CloseQuestion.text
            // Enter keeps the program running in the tray; Esc asks again at the next close.
            dismissed: -1
            defaultAnswer: 1
            answers: [{ text: "Выйти", value: 0, name: "closeQuestionQuit" },
                      { text: "Свернуть в трей", value: 1, filled: true, name: "closeQuestionTray" }]
            Component.onCompleted: open()
            onAnswered: value => {
                if (value === dismissed) {
                    if (CloseQuestion.open)
                        CloseQuestion.dismiss()
                } else {
                    CloseQuestion.answer(value === 1)
                }
            }
        }
    }

    // Quitting while received packets could not be stored: asked while it is asked. Enter, Esc and
    // "Отмена" keep the program running.
    Loader {
        active: QuitQuestion.open
        sourceComponent: QuestionDialog {
            objectName: "quitQuestion"
            title: QuitQuestion.title
            text: QuitQuestion.text
            answers: [{ text: "Отмена", value: 0, name: "quitQuestionCancel" },
                      { text: "Выйти", value: 1, filled: true, destructive: true, name: "quitQuestionQuit" }]
            Component.onCompleted: open()
            onAnswered: value => QuitQuestion.answer(value === 1)
        }
    }

    // The node filter sheet of the screens outside the node list (the map's filter button): one
    // sheet, made the first time it is asked for.
    Component { id: nodeFilterSheetComponent; NodeFilterSheet { objectName: "nodeFilterSheet" } }
    property NodeFilterSheet nodeFilterSheet: null
    Connections {
        target: Navigation
        function onNodeFilterRequested() {
            if (!root.nodeFilterSheet)
                root.nodeFilterSheet = nodeFilterSheetComponent.createObject(root)
            root.nodeFilterSheet.open()
        }
    }

    // Above all of the window, the dialogs and sheets of its overlay included: moved there once the
    // page stands in its window and left there. (Bound to the window, the place would be worked out
    // again while the window is being destroyed, from a window that is no longer whole.)
    ToastHost {
        id: toastHost
        objectName: "toastHost"
        anchors.fill: parent
        z: 100
    }
    function raiseToasts(window) {
        if (!window || toastHost.parent === window.contentItem)
            return
        toastHost.parent = window.contentItem
        toastHost.z = root.Overlay.overlay ? root.Overlay.overlay.z + 1 : 100
    }
    onWindowChanged: (window) => raiseToasts(window)
}
