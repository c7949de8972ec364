import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material.impl
import TarvoltMesh.Kit

// The kit's popup menu: KitMenuItems on a raised surface (radius 12, a soft shadow), at least
// 112 and at most 280 pixels wide. The arrow keys move the highlight, Enter and Space choose,
// Esc closes. The highlight follows the pointer and goes when the pointer leaves the menu, so
// there is never a second, stale one.
T.Menu {
    id: control

    implicitWidth: Math.min(280, Math.max(112, implicitBackgroundWidth + leftInset + rightInset,
                                          contentWidth + leftPadding + rightPadding))
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)

    margins: 8
    topPadding: 8
    bottomPadding: 8
    leftPadding: 0
    rightPadding: 0
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside


    delegate: KitMenuItem {}

    // Called by an item the pointer left: unless the pointer went onto another item, nothing
    // stays highlighted.
    function clearStaleHighlight() {
        for (let i = 0; i < count; ++i) {
            const item = itemAt(i)
            if (item && item.hovered)
                return
        }
        currentIndex = -1
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; easing.type: Easing.OutCubic; duration: 120 }
        NumberAnimation { property: "scale"; from: 0.95; to: 1; easing.type: Easing.OutCubic; duration: 120 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; easing.type: Easing.InCubic; duration: 90 }
    }

    contentItem: ListView {
        objectName: "menuList"
        implicitHeight: contentHeight
        implicitWidth: {
            let widest = 0
            for (let i = 0; i < control.count; ++i) {
                const item = control.itemAt(i)
                if (item)
                    widest = Math.max(widest, item.implicitWidth)
            }
            return widest
        }
        model: control.contentModel
        interactive: Window.window ? contentHeight + control.topPadding + control.bottomPadding > Window.window.height
                                   : false
        clip: true
        currentIndex: control.currentIndex
        highlightMoveDuration: 0
        boundsBehavior: Flickable.StopAtBounds
    }

    background: Rectangle {
        objectName: "menuSurface"
        implicitWidth: 112
        implicitHeight: 48
        radius: 12
        color: Theme.surfaceContainer
        border.width: Theme.dark ? 1 : 0
        border.color: Theme.outlineVariant
        layer.enabled: true
        layer.effect: ElevationEffect { elevation: 6 }
    }

    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.32) }
    T.Overlay.modeless: Item {}
}
