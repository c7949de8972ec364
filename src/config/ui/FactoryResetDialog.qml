import QtQuick
import TarvoltMesh.Kit
import TarvoltMesh.Config

// The factory reset question: settings only, or settings with keys and Bluetooth pairings.
KitDialog {
    id: dialog

    signal chosen(int action)

    title: "Сброс настроек"
    text: "Сброс к заводским настройкам удалит данные устройства и приложения."

    // The three answers in one row when they fit, else stacked, each over the dialog's width.
    Flow {
        id: buttons
        width: dialog.availableWidth
        spacing: 8
        layoutDirection: Qt.RightToLeft
        readonly property bool stacked: configOnly.implicitWidth + everything.implicitWidth + cancel.implicitWidth + 16 > width
        TextButton {
            id: configOnly
            objectName: "resetConfigButton"
            width: buttons.stacked ? buttons.width : implicitWidth
            text: "Удалить все настройки?"
            onClicked: { dialog.close(); dialog.chosen(AdminController.FactoryResetConfig) }
        }
        TextButton {
            id: everything
            objectName: "resetDeviceButton"
            width: buttons.stacked ? buttons.width : implicitWidth
            text: "Удалить все настройки, ключи и BLE-соединения?"
            implicitHeight: Math.max(40, contentItem.implicitHeight + 16)
            // The whole answer, on two lines where the dialog is narrow.
            contentItem: KitText {
                text: everything.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font: everything.font
                color: everything.contentColor
            }
            onClicked: { dialog.close(); dialog.chosen(AdminController.FactoryResetDevice) }
        }
        TextButton {
            id: cancel
            objectName: "cancelButton"
            width: buttons.stacked ? buttons.width : implicitWidth
            text: "Отмена"
            onClicked: dialog.close()
        }
    }
}
