import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh
import TarvoltMesh.Settings

// The connected node's hardware identifiers for support requests, following the radio live;
// "Копировать" puts them on the clipboard as text.
Dialog {
    id: dialog

    title: "Аппаратные id ноды"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 480, 520)
    height: Math.min(implicitHeight, parent ? parent.height - 48 : 600)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    HardwareIdsModel {
        id: vm
        objectName: "hardwareIdsModel"
    }

    contentItem: Item {
        implicitHeight: vm.known ? Math.min(list.contentHeight, 420) : waiting.implicitHeight

        Label {
            id: waiting
            objectName: "connectFirst"
            visible: !vm.known
            width: parent.width
            text: "Подключитесь к ноде"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.bodyMedium
            color: Theme.onSurfaceVariant
        }

        ListView {
            id: list
            objectName: "idRows"
            anchors.fill: parent
            visible: vm.known
            clip: true
            spacing: 8
            model: vm
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            delegate: Column {
                id: entry
                required property string label
                required property string value
                width: list.width
                spacing: 2
                Label {
                    text: entry.label
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.labelSmall
                    color: Theme.onSurfaceVariant
                }
                TextEdit {
                    width: parent.width
                    text: entry.value
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    font.family: "monospace"
                    font.pixelSize: Theme.bodyMedium
                    color: Theme.onSurface
                    selectionColor: Theme.primaryContainer
                    selectedTextColor: Theme.onPrimaryContainer
                    Accessible.name: entry.label
                }
            }
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        TextButton {
            objectName: "copyIds"
            visible: vm.known
            text: "Копировать"
            onClicked: { vm.copy(); Toasts.success("Скопировано") }
        }
        TextButton {
            objectName: "closeIds"
            text: "Закрыть"
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            onClicked: dialog.close()
        }
    }
}
