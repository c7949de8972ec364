import QtQuick
import QtQuick.Templates as T
import TarvoltMesh.Kit

// The kit's bottom sheet: a modal surface rising from the bottom of the window over a dimmed
// page, at most 640 pixels wide and centred, as tall as its content up to `maxHeightRatio` of
// the window (then it scrolls). Its drag handle does what it shows: pulled down past a quarter
// of the sheet (or 64 pixels) the sheet closes, a shorter pull springs back. The handle is also
// a button "Закрыть" for the keyboard and screen readers; Esc and a press outside close it too.
// With `openRatio` set a long sheet opens at that share of the window's height, and a pull up on
// the handle grows it as far as its content or `maxHeightRatio` allows; a short one is as tall as
// its content all the same.
T.Popup {
    id: sheet

    default property alias content: column.data
    property real maxHeightRatio: 0.85
    // 0: as tall as the content; else the largest share of the window's height the sheet opens at.
    property real openRatio: 0
    property int contentPadding: 20
    // How far the sheet is up: 1 when fully shown; and how far a pull on the handle has taken it
    // down, in pixels.
    property real position: 0
    property real dragOffset: 0
    // How much a pull up has grown a sheet that opened at `openRatio`, in pixels.
    property real growth: 0
    readonly property bool dragging: handleDrag.active
    readonly property real closeDistance: Math.min(64, height / 4)
    readonly property real windowHeight: parent ? parent.height : 800
    // The content's height with the handle's strip, and what of it the window lets the sheet show.
    readonly property real contentFit: column.implicitHeight + topPadding + 12
    readonly property real fullHeight: Math.min(contentFit, windowHeight * maxHeightRatio)
    readonly property real openHeight: openRatio > 0 ? Math.min(fullHeight, windowHeight * openRatio) : fullHeight
    readonly property real maxGrowth: Math.max(0, fullHeight - openHeight)

    parent: T.Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    padding: 0
    topPadding: 28
    width: parent ? Math.min(parent.width, 640) : 640
    height: Math.min(openHeight + growth, fullHeight)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height * position + dragOffset : 0


    enter: Transition { NumberAnimation { property: "position"; from: 0; to: 1; duration: Theme.animationMs; easing.type: Easing.OutCubic } }
    exit: Transition { NumberAnimation { property: "position"; from: 1; to: 0; duration: Theme.animationMs; easing.type: Easing.InCubic } }
    onAboutToShow: { dragOffset = 0; growth = 0 }
    onClosed: dragOffset = 0

    Behavior on dragOffset {
        enabled: !sheet.dragging
        NumberAnimation { duration: 150; easing.type: Easing.OutCubic }
    }

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.32)
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }

    background: Item {
        // Round top corners, square bottom ones standing on the window's edge: a rounded surface
        // one radius taller than the sheet, its lower corners cut off.
        clip: true

        Rectangle {
            objectName: "sheetSurface"
            width: parent.width
            height: parent.height + radius
            color: Theme.surfaceContainerLow
            radius: 28
            // On a dark theme's dimmed page a dark surface alone does not stand out (it merges
            // with a dimmed card or bubble behind it): a hairline edge does, following the
            // sheet's shape down both sides to the window's edge.
            border.width: Theme.dark ? 1 : 0
            border.color: Theme.outlineVariant
        }

        // The drag handle over the whole top strip, so that it is easy to catch.
        T.AbstractButton {
            id: handle
            objectName: "sheetHandle"
            width: parent.width
            height: sheet.topPadding
            focusPolicy: Qt.StrongFocus
            hoverEnabled: true
            Accessible.role: Accessible.Button
            Accessible.name: "Закрыть"
            Accessible.onPressAction: sheet.close()
            Keys.onReturnPressed: sheet.close()
            Keys.onEnterPressed: sheet.close()
            onClicked: sheet.close()

            background: Item {}
            contentItem: Item {
                Rectangle {
                    objectName: "sheetHandleBar"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 12
                    width: 32
                    height: 4
                    radius: 2
                    color: Theme.onSurfaceVariant
                    opacity: handle.hovered || handleDrag.active || handle.visualFocus ? 0.8 : 0.4
                    FocusRing { visible: handle.visualFocus; radius: 4 }
                }
            }

            DragHandler {
                id: handleDrag
                // The growth when the pull began: a pull down first gives back what a pull up grew.
                property real startGrowth: 0
                target: null
                xAxis.enabled: false
                // A pull up lifts only a sheet that may grow, and no higher than it may.
                onTranslationChanged: {
                    if (!active)
                        return
                    const grown = startGrowth - translation.y
                    sheet.growth = Math.min(sheet.maxGrowth, Math.max(0, grown))
                    sheet.dragOffset = Math.max(0, -grown)
                }
                onActiveChanged: {
                    if (active) {
                        startGrowth = sheet.growth
                        return
                    }
                    if (sheet.dragOffset >= sheet.closeDistance)
                        sheet.close()
                    else
                        sheet.dragOffset = 0
                }
            }
        }
    }

    contentItem: Flickable {
        objectName: "sheetFlick"
        contentHeight: column.implicitHeight + 12
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height
        Column {
            id: column
            x: sheet.contentPadding
            width: sheet.width - 2 * sheet.contentPadding
            spacing: 8
        }
    }
}
