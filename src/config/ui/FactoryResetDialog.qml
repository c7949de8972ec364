import QtQuick
import QtQuick.Controls
import TarvoltMesh
import TarvoltMesh.Config

// The factory reset question: settings only, or settings with keys and Bluetooth pairings.
Dialog {
    id: dialog

    signal chosen(int action)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 420, 460)
    title: "Сброс настроек"
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Label {
        width: dialog.availableWidth
        text: "Сброс к заводским настройкам удалит данные устройства и приложения."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.onSurfaceVariant
    }

    // The three buttons in one row when they fit, else stacked.
    footer: Flow {
        id: buttons
        padding: 16
        spacing: 8
        layoutDirection: Qt.RightToLeft
        readonly property bool stacked: configOnly.implicitWidth + everything.implicitWidth + cancel.implicitWidth + 64 > width
        TextButton {
            id: configOnly
            objectName: "resetConfigButton"
            width: buttons.stacked ? buttons.width - 32 : implicitWidth
            text: "Удалить все настройки?"
            onClicked: { dialog.close(); dialog.chosen(AdminController.FactoryResetConfig) }
        }
        TextButton {
            id: everything
            objectName: "resetDeviceButton"
            width: buttons.stacked ? buttons.width - 32 : implicitWidth
            text: "Удалить все настройки, ключи и BLE-соединения?"
            onClicked: { dialog.close(); dialog.chosen(AdminController.FactoryResetDevice) }
        }
        TextButton {
            id: cancel
            objectName: "cancelButton"
            width: buttons.stacked ? buttons.width - 32 : implicitWidth
            text: "Отмена"
            onClicked: dialog.close()
        }
    }
}
