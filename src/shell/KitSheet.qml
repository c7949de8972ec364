import QtQuick
import QtQuick.Templates as T
import TarvoltMesh

// The kit's bottom sheet: a modal surface rising from the bottom of the window over a dimmed
// page, at most 640 pixels wide and centred, as tall as its content up to `maxHeightRatio` of
// the window (then it scrolls). Its drag handle does what it shows: pulled down past a quarter
// of the sheet (or 64 pixels) the sheet closes, a shorter pull springs back. The handle is also
// a button "Закрыть" for the keyboard and screen readers; Esc and a press outside close it too.
T.Popup {
    id: sheet

    default property alias content: column.data
    property real maxHeightRatio: 0.85
    property int contentPadding: 20
    // How far the sheet is up: 1 when fully shown; and how far a pull on the handle has taken it
    // down, in pixels.
    property real position: 0
    property real dragOffset: 0
    readonly property bool dragging: handleDrag.active
    readonly property real closeDistance: Math.min(64, height / 4)

    parent: T.Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    padding: 0
    topPadding: 28
    width: parent ? Math.min(parent.width, 640) : 640
    height: Math.min(column.implicitHeight + topPadding + 12, (parent ? parent.height : 800) * maxHeightRatio)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height * position + dragOffset : 0


    enter: Transition { NumberAnimation { property: "position"; from: 0; to: 1; duration: Theme.animationMs; easing.type: Easing.OutCubic } }
    exit: Transition { NumberAnimation { property: "position"; from: 1; to: 0; duration: Theme.animationMs; easing.type: Easing.InCubic } }
    onAboutToShow: dragOffset = 0
    onClosed: dragOffset = 0

    Behavior on dragOffset {
        enabled: !sheet.dragging
        NumberAnimation { duration: 150; easing.type: Easing.OutCubic }
    }

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.32)
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }

    background: Rectangle {
        objectName: "sheetSurface"
        color: Theme.surfaceContainerLow
        radius: 28
        Rectangle {
            width: parent.width
            height: parent.radius
            anchors.bottom: parent.bottom
            color: parent.color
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
                target: null
                xAxis.enabled: false
                // A pull up does not lift the sheet further.
                onTranslationChanged: if (active) sheet.dragOffset = Math.max(0, translation.y)
                onActiveChanged: {
                    if (active)
                        return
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
