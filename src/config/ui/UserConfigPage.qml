import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Config

// The own node's owner data ("/settings/user"): long and short name, the unmessagable flag and,
// where the firmware has it, the status message.
Page {
    id: page
    objectName: "userConfigPage"

    property string address
    property bool hasBack: true

    UserConfigController {
        id: controller
        objectName: "userController"
    }

    title: "Настройки пользователя"
    background: Rectangle { color: Theme.background }
    header: AppBar {
        title: page.title
        hasBack: page.hasBack
    }

    EmptyState {
        objectName: "userMessage"
        anchors.fill: parent
        visible: controller.message !== ""
        glyph: ConfigGlyphs.brokenLink
        message: controller.message
    }

    BusySpinner {
        anchors.centerIn: parent
        width: 40
        height: 40
        visible: controller.state === UserConfigController.Waiting
        running: visible
    }

    PageScroll {
        id: flick
        objectName: "userForm"
        visible: controller.state === UserConfigController.Editing && controller.form !== null
        bottomSpace: 32
        spacing: 20

        SectionCard {
            width: flick.column.width
            MeshTile {
                title: "ID ноды"
                subtitle: controller.nodeId
            }
            MeshTile {
                title: "Модель оборудования"
                subtitle: controller.hardwareModel
            }
        }

        Item {
            width: flick.column.width
            height: form.implicitHeight
            SettingsFormView {
                id: form
                width: parent.width
                model: controller.form
            }
            MouseArea {
                objectName: "inputBlocker"
                anchors.fill: parent
                visible: !controller.canSend
                acceptedButtons: Qt.AllButtons
                hoverEnabled: true
                preventStealing: true
                onWheel: (wheel) => { wheel.accepted = false }
            }
        }

        SaveBar {
            width: flick.column.width
            model: controller.form
            prompt: controller.prompt
            note: controller.note
            onConfirmed: controller.save()
        }
    }
}
