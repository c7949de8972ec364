import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Nodes

// A node's contact link as a QR code to scan, with a button that copies the link.
KitDialog {
    id: dialog

    property string link

    QrCodeController {
        id: qr
        text: dialog.link
    }

    width: parent ? Math.max(280, Math.min(parent.width - 48, 340)) : 340

    // The code and, 8 px under it, what to do with it.
    Column {
        width: parent.width
        spacing: 8
        Rectangle {
            objectName: "contactQr"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 260
            height: 260
            radius: 12
            color: "white"
            Accessible.role: Accessible.Graphic
            Accessible.name: "QR-код контакта"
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
        KitText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            objectName: "contactQrHint"
            text: "Отсканируйте в Durazodaze, чтобы добавить контакт"
            font.pixelSize: Theme.bodyMedium
            color: Theme.onSurfaceVariant
        }
    }

    actions: [
        TextButton {
            text: "Скопировать ссылку"
            onClicked: { qr.copy(); Toasts.show("Ссылка скопирована") }
        },
        TextButton { text: "Закрыть"; onClicked: dialog.close() }
    ]
}
