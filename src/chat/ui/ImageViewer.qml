import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Chat

// A picture over the whole window: zoom with the wheel or a pinch, pan while zoomed in; not
// zoomed, dragging it down far enough or flinging it down closes the viewer. The bar above
// reports someone else's picture on the image service or deletes one's own upload.
Popup {
    id: viewer

    property string address
    property real offset: 0
    property bool zoomed: false
    property bool busy: false
    readonly property string action: viewer.address !== "" && viewer.actionRevision >= 0
                                     ? ChatMedia.uploadAction(viewer.address) : ""
    property int actionRevision: 0

    objectName: "imageViewer"
    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 800
    height: parent ? parent.height : 600
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    Overlay.modal: Item {}
    background: Rectangle {
        objectName: "viewerBackdrop"
        color: "black"
        opacity: ChatMedia.backdropOpacity(viewer.offset)
    }

    readonly property string closeGlyph: "\ue5cd"
    readonly property string deleteGlyph: "\ue872"
    readonly property string flagGlyph: "\ue153"
    readonly property string browserGlyph: "\ue89e"

    function show(address) {
        viewer.address = address
        offset = 0
        resetZoom()
        busy = false
        open()
        ChatMedia.checkOwn(address)
    }
    function resetZoom() {
        picture.scale = 1
        picture.x = 0
        picture.y = 0
        zoomed = false
    }
    function zoomBy(factor, at) {
        const before = picture.scale
        const after = Math.max(1, Math.min(8, before * factor))
        // Keep the point under the pointer in place.
        const p = stage.mapToItem(picture, at.x, at.y)
        picture.scale = after
        const q = picture.mapToItem(stage, p.x, p.y)
        picture.x -= q.x - at.x
        picture.y -= q.y - at.y
        settleZoom()
    }
    function settleZoom() {
        zoomed = ChatMedia.zoomed(picture.scale)
        if (!zoomed)
            resetZoom()
    }
    onClosed: {
        address = ""
        offset = 0
    }

    Connections {
        target: ChatMedia
        function onUploadActionChanged(address) {
            if (address === viewer.address)
                viewer.actionRevision++
        }
        function onActionDone(address, ok, text) {
            if (address !== viewer.address)
                return
            viewer.busy = false
            viewer.actionRevision++
            if (ok)
                Toasts.show(text)
            else
                Toasts.error(text)
            if (ok && viewer.pendingClose)
                viewer.close()
            viewer.pendingClose = false
        }
    }
    property bool pendingClose: false

    Item {
        id: stage
        anchors.fill: parent
        clip: true

        Image {
            id: picture
            objectName: "viewerPicture"
            width: stage.width
            height: stage.height
            transformOrigin: Item.TopLeft
            // Moved down by the drag offset as a whole.
            transform: Translate { y: viewer.offset }
            source: viewer.address !== "" ? ChatMedia.fullSource(viewer.address) : ""
            cache: false
            asynchronous: true
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
        }
        BusySpinner {
            anchors.centerIn: parent
            width: 40
            height: 40
            color: "white"
            running: picture.status === Image.Loading
            visible: running
        }
        Column {
            anchors.centerIn: parent
            visible: picture.status === Image.Error || (picture.status === Image.Ready && picture.implicitWidth <= 1)
            spacing: 12
            Icon {
                objectName: "viewerUnavailableIcon"
                anchors.horizontalCenter: parent.horizontalCenter
                glyph: "\ue3ad"
                size: 64
                color: "white"
            }
            Label {
                objectName: "viewerUnavailable"
                horizontalAlignment: Text.AlignHCenter
                text: "Картинка недоступна\n(удалена или истёк срок)"
                color: "white"
                font.pixelSize: Theme.bodyLarge
            }
        }

        WheelHandler {
            target: null
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: function(event) {
                viewer.zoomBy(Math.pow(1.0015, event.angleDelta.y), Qt.point(event.x, event.y))
            }
        }
        PinchHandler {
            id: pinch
            target: null
            property real startScale: 1
            onActiveChanged: {
                if (active)
                    startScale = picture.scale
                else
                    viewer.settleZoom()
            }
            onScaleChanged: {
                if (active)
                    viewer.zoomBy(startScale * scale / picture.scale, centroid.position)
            }
        }
        // Zoomed in: the drag pans the picture.
        DragHandler {
            id: pan
            objectName: "viewerPan"
            enabled: viewer.zoomed
            target: picture
        }
        // Not zoomed: the drag moves the picture down and may close the viewer.
        DragHandler {
            id: dismiss
            objectName: "viewerDismiss"
            enabled: !viewer.zoomed
            target: null
            yAxis.enabled: true
            xAxis.enabled: false
            property real lastY: 0
            onActiveChanged: {
                if (active) {
                    lastY = 0
                } else if (ChatMedia.dragCloses(viewer.offset, centroid.velocity.y)) {
                    viewer.close()
                } else {
                    viewer.offset = 0
                }
            }
            onTranslationChanged: {
                if (!active)
                    return
                viewer.offset = ChatMedia.dragOffset(viewer.offset, translation.y - lastY)
                lastY = translation.y
            }
        }
    }

    // The bar, transparent over the picture, its icons white: close at the start; the upload
    // action, the browser and the link badge at the end.
    Item {
        objectName: "viewerBar"
        anchors.left: parent.left
        anchors.right: parent.right
        height: 56
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 8
            spacing: 0
            IconButton {
                objectName: "viewerClose"
                icon.name: viewer.closeGlyph
                tint: "white"
                glyphSize: 24
                hint: "Закрыть"
                onClicked: viewer.close()
            }
            Item { Layout.fillWidth: true }
            Item {
                objectName: "viewerBusy"
                visible: viewer.busy && viewer.action !== ""
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                BusySpinner {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    color: "white"
                    running: parent.visible
                }
            }
            IconButton {
                objectName: "viewerDelete"
                visible: !viewer.busy && viewer.action === "delete"
                icon.name: viewer.deleteGlyph
                tint: "white"
                glyphSize: 24
                hint: "Удалить"
                onClicked: viewer.askDelete()
            }
            IconButton {
                objectName: "viewerReport"
                visible: !viewer.busy && viewer.action === "report"
                icon.name: viewer.flagGlyph
                tint: "white"
                glyphSize: 24
                hint: "Пожаловаться"
                onClicked: viewer.askReport()
            }
            IconButton {
                objectName: "viewerBrowser"
                icon.name: viewer.browserGlyph
                tint: "white"
                glyphSize: 24
                hint: "Открыть в браузере"
                onClicked: ChatMedia.openInBrowser(viewer.address)
            }
            LinkBadgeSlot {}
        }
    }

    // The questions before a report and a delete, made when asked. They stand in the viewer's
    // overlay: made under a popup, a dialog finds no window of its own.
    Component {
        id: deleteQuestion
        QuestionDialog { destroyOnClose: true }
    }
    function askDelete() {
        const dialog = deleteQuestion.createObject(viewer, {
            parent: viewer.parent,
            objectName: "deleteDialog",
            title: "Удалить картинку?",
            text: "Ссылка в отправленных сообщениях перестанет открываться.",
            answers: [{ text: "Отмена", value: 0 }, { text: "Удалить", value: 1, destructive: true }],
            dismissed: 0
        })
        dialog.answered.connect(function(answer) {
            if (answer !== 1 || viewer.address === "")
                return
            viewer.busy = true
            viewer.pendingClose = true
            ChatMedia.deleteImage(viewer.address)
        })
        dialog.open()
    }

    Component {
        id: reportQuestion
        KitDialog {
            id: dialog
            objectName: "reportDialog"
            title: "Пожаловаться на картинку?"
            KitTextField {
                id: reason
                objectName: "reportReason"
                width: parent ? parent.width : 320
                placeholderText: "Что не так (необязательно)"
                maximumLength: 200
                helperText: reason.length + " / 200"
                // Enter sends the report, as its button does.
                Keys.onReturnPressed: dialog.send()
                Keys.onEnterPressed: dialog.send()
            }
            actions: [
                TextButton {
                    objectName: "reportCancel"
                    text: "Отмена"
                    onClicked: dialog.close()
                },
                TextButton {
                    objectName: "reportConfirm"
                    text: "Пожаловаться"
                    onClicked: dialog.send()
                }
            ]
            function send() {
                if (viewer.address !== "") {
                    viewer.busy = true
                    ChatMedia.report(viewer.address, reason.text)
                }
                dialog.close()
            }
            onOpened: reason.forceActiveFocus()
            onClosed: destroy()
        }
    }
    function askReport() {
        reportQuestion.createObject(viewer, { parent: viewer.parent }).open()
    }
}
