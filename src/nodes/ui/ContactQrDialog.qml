import QtQuick
import QtQuick.Controls
import TarvoltMesh
import TarvoltMesh.Nodes

// A node's contact link as a QR code to scan, with a button that copies the link.
Dialog {
    id: dialog

    property string link

    QrCodeController {
        id: qr
        text: dialog.link
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    contentWidth: 260
    standardButtons: Dialog.NoButton

    Column {
        width: 260
        spacing: 8
        Rectangle {
            width: 260
            height: 260
            color: "white"
            Canvas {
                id: canvas
                x: 8; y: 8
                width: 244; height: 244
                Connections {
                    target: qr
                    function onCodeChanged() { canvas.requestPaint() }
                }
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.fillStyle = "white"
                    ctx.fillRect(0, 0, width, height)
                    if (qr.size === 0)
                        return
                    const cell = width / qr.size
                    ctx.fillStyle = "black"
                    for (const index of qr.dark)
                        ctx.fillRect((index % qr.size) * cell, Math.floor(index / qr.size) * cell, cell + 0.3, cell + 0.3)
                }
            }
        }
        Label {
            width: 260
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Отсканируйте в Durazodaze, чтобы добавить контакт"
        }
    }
    footer: DialogButtons {
        TextButton {
            text: "Скопировать ссылку"
            onClicked: { qr.copy(); Toasts.show("Ссылка скопирована") }
        }
        TextButton { text: "Закрыть"; onClicked: dialog.close() }
    }
}
