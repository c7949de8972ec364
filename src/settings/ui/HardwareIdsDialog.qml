import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Settings

// The connected node's hardware identifiers for support requests, following the radio live;
// "Копировать" puts them on the clipboard as text.
KitDialog {
    id: dialog

    title: "Аппаратные id ноды"
    width: parent ? Math.max(280, Math.min(parent.width - 48, 520)) : 520
    height: Math.min(implicitHeight, parent ? parent.height - 48 : 600)

    HardwareIdsModel {
        id: vm
        objectName: "hardwareIdsModel"
    }

    KitText {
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
        visible: vm.known
        width: parent.width
        height: vm.known ? Math.min(contentHeight, 420) : 0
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
            Text {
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
                Accessible.role: Accessible.StaticText
                Accessible.name: entry.label + ": " + entry.value
            }
        }
    }

    actions: [
        TextButton {
            objectName: "copyIds"
            visible: vm.known
            text: "Копировать"
            onClicked: { vm.copy(); Toasts.success("Скопировано") }
        },
        TextButton {
            objectName: "closeIds"
            text: "Закрыть"
            onClicked: dialog.close()
        }
    ]
}
