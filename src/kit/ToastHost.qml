import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit

// The toasts over the whole window: at the top right, newest first, each closed when its time is
// up, by its close button, or by a click (which then runs its action).
Item {
    id: host

    // Only the toasts take the pointer: the host lies over the whole window, dialogs included.
    containmentMask: list

    ListView {
        id: list
        objectName: "toastList"
        x: host.width - width - 16
        y: 16
        width: Math.min(400, host.width - 32)
        height: contentHeight
        interactive: false
        spacing: 8
        model: Toasts

        add: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 600; easing.type: Easing.OutCubic }
            NumberAnimation { property: "x"; from: 80; to: 0; duration: 600; easing.type: Easing.OutCubic }
        }
        remove: Transition {
            NumberAnimation { property: "opacity"; to: 0; duration: 600; easing.type: Easing.InCubic }
        }
        displaced: Transition {
            NumberAnimation { property: "y"; duration: 600; easing.type: Easing.OutCubic }
        }

        delegate: Rectangle {
            id: toast
            required property int toastId
            required property string text
            required property int kind
            required property int duration

            objectName: "toast"
            width: Math.min(ListView.view.width, 420)
            height: Math.max(48, body.implicitHeight + 24)
            radius: 12
            color: kind === Toasts.Success ? "#2E7D32" : kind === Toasts.Error ? "#C62828" : "#1565C0"
            // A screen reader reads the toast as an alert with its text.
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text

            Timer {
                interval: toast.duration
                running: true
                onTriggered: Toasts.dismiss(toast.toastId)
            }

            TapHandler { onTapped: Toasts.activate(toast.toastId) }

            Icon {
                id: kindIcon
                anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                glyph: toast.kind === Toasts.Success ? Icons.checkCircle : toast.kind === Toasts.Error ? Icons.error : Icons.info
                color: "white"
            }
            KitText {
                id: body
                anchors { left: kindIcon.right; leftMargin: 12; right: closeButton.left; verticalCenter: parent.verticalCenter }
                text: toast.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
                font.pixelSize: Theme.bodyMedium
                color: "white"
                // The toast says it.
                Accessible.ignored: true
            }
            IconButton {
                id: closeButton
                objectName: "toastClose"
                anchors { right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }
                width: 40
                height: 40
                icon.name: Icons.close
                tint: "white"
                glyphSize: 20
                Accessible.name: "Закрыть"
                onClicked: Toasts.dismiss(toast.toastId)
            }
        }
    }
}
