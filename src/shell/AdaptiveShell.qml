import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh
import TarvoltMesh.Kit

// The five tabs of the program. Wide windows get a side rail with the radio's status dot, narrow
// ones a bottom bar; each tab keeps its own stack of pages while another one is shown.
Item {
    id: shell

    property bool wide: true
    // Whether the window has drawn its first frame: the bar of the other width is made then.
    property bool drawn: false

    // `outlined`: the icon font has no outlined glyph of the icon, so the unselected tab draws the
    // filled glyph's outline. The link is the same glyph selected and not.
    readonly property var tabs: [
        { label: "Чат", icon: Icons.chatBubbleOutline, selectedIcon: Icons.chatBubble, outlined: false },
        { label: "Ноды", icon: Icons.hub, selectedIcon: Icons.hub, outlined: true },
        { label: "Карта", icon: Icons.map, selectedIcon: Icons.map, outlined: true },
        { label: "Связь", icon: Icons.link, selectedIcon: Icons.link, outlined: false },
        { label: "Настройки", icon: Icons.settings, selectedIcon: Icons.settings, outlined: true }
    ]

    function currentStack() {
        return branches.children[AppRouter.currentTab]
    }

    function badgeOf(index) {
        if (index === 0)
            return ShellStatus.chatBadge
        return ""
    }
    function dotOf(index) {
        return index === 4 && ShellStatus.updateAvailable
    }

    NavRail {
        id: rail
        objectName: "navRail"
        visible: shell.wide
        width: visible ? implicitWidth : 0
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        shell: shell
        drawn: shell.drawn
    }

    Rectangle {
        id: divider
        visible: shell.wide
        width: visible ? 1 : 0
        anchors { left: rail.right; top: parent.top; bottom: parent.bottom }
        color: Theme.outlineVariant
    }

    // What the program cannot keep (frames waiting for a database that does not take them, a
    // database that cannot be read), with its reason above the pages until it is mended.
    Rectangle {
        id: storeProblem
        objectName: "storeProblem"
        visible: LinkBadgeState.storeProblem !== ""
        anchors { left: divider.right; right: parent.right; top: parent.top }
        height: visible ? problemText.implicitHeight + 16 : 0
        color: Theme.errorContainer
        Accessible.role: Accessible.AlertMessage
        Accessible.name: LinkBadgeState.storeProblem

        Icon {
            id: problemIcon
            anchors { left: parent.left; leftMargin: 16; top: parent.top; topMargin: 8 }
            glyph: Icons.warning
            size: 20
            color: problemText.color
        }
        KitText {
            id: problemText
            objectName: "storeProblemText"
            anchors { left: problemIcon.right; leftMargin: 12; right: parent.right; rightMargin: 16; top: parent.top; topMargin: 8 }
            text: LinkBadgeState.storeProblem
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.bodyMedium
            color: Kit.readableOn(Theme.onSurface, Theme.errorContainer, 4.5)
            Accessible.ignored: true
        }
    }

    StackLayout {
        id: branches
        objectName: "branches"
        anchors { left: divider.right; right: parent.right; top: storeProblem.bottom; bottom: bar.top }
        currentIndex: AppRouter.currentTab

        TabStack { objectName: "tabStack0"; tab: 0 }
        TabStack { objectName: "tabStack1"; tab: 1 }
        TabStack { objectName: "tabStack2"; tab: 2 }
        TabStack { objectName: "tabStack3"; tab: 3 }
        TabStack { objectName: "tabStack4"; tab: 4 }
    }

    NavBar {
        id: bar
        objectName: "navBar"
        visible: !shell.wide
        height: visible ? implicitHeight : 0
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        shell: shell
        drawn: shell.drawn
    }
}
