import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Config

// Commands to the own node: reboot, shutdown, node database reset and factory reset, each after
// a question.
Page {
    id: page

    property string address
    property bool hasBack: true

    title: "Администрирование"
    background: Rectangle { color: Theme.background }
    header: AppBar { title: page.title; hasBack: page.hasBack }

    AdminController {
        id: admin
        objectName: "adminController"
        onToast: (text, kind) => kind === 2 ? Toasts.error(text) : Toasts.show(text)
    }

    QuestionDialog {
        id: rebootQuestion
        objectName: "rebootQuestion"
        title: "Вы уверены?"
        answers: [{ text: "Отмена", name: "cancelButton" },
                  { text: "Перезагрузка", filled: true, destructive: true, name: "confirmButton" }]
        onAccepted: admin.run(AdminController.Reboot)
    }
    QuestionDialog {
        id: shutdownQuestion
        objectName: "shutdownQuestion"
        title: "Выключить ноду?"
        text: "⚠️ Эта нода будет ВЫКЛЮЧЕНА. Для её включения потребуется физическое взаимодействие."
        answers: [{ text: "Отмена", name: "cancelButton" },
                  { text: "Выключение", filled: true, destructive: true, name: "confirmButton" }]
        onAccepted: admin.run(AdminController.Shutdown)
    }
    NodeDbResetDialog {
        id: nodeDbQuestion
        objectName: "nodeDbQuestion"
        locked: admin.favouritesLocked
        onReset: keep => admin.run(AdminController.NodeDbReset, keep)
    }
    // Settings only, or settings with keys and Bluetooth pairings.
    QuestionDialog {
        id: factoryQuestion
        objectName: "factoryQuestion"
        title: "Сброс настроек"
        text: "Сброс к заводским настройкам удалит данные устройства и приложения."
        dismissed: -1
        answers: [{ text: "Отмена", value: -1, name: "cancelButton" },
                  { text: "Удалить все настройки, ключи и BLE-соединения?", value: AdminController.FactoryResetDevice,
                    destructive: true, name: "resetDeviceButton" },
                  { text: "Удалить все настройки?", value: AdminController.FactoryResetConfig, destructive: true,
                    name: "resetConfigButton" }]
        onAnswered: value => { if (value !== dismissed) admin.run(value) }
    }

    PageScroll {
        id: flick
        spacing: 16

        WarningNote {
            objectName: "connectNote"
            visible: !admin.hasOwnNode
            width: flick.column.width
            text: "Подключитесь к своей ноде"
        }

        SectionCard {
            width: flick.column.width
            Repeater {
                model: [
                    { name: "rebootRow", title: "Перезагрузка", glyph: ManageGlyphs.restart },
                    { name: "shutdownRow", title: "Выключение", glyph: ManageGlyphs.power },
                    { name: "nodeDbRow", title: "Сброс NodeDB", glyph: ManageGlyphs.storage },
                    { name: "factoryRow", title: "Сброс настроек", glyph: ManageGlyphs.restore }
                ]
                PageRow {
                    required property var modelData
                    required property int index
                    objectName: modelData.name
                    title: modelData.title
                    enabled: admin.enabled
                    trailing: Component { Item { width: 1; height: 1 } }
                    leading: Component {
                        Icon { glyph: modelData.glyph; color: admin.enabled ? Theme.error : Theme.onSurfaceVariant }
                    }
                    onActivated: {
                        if (index === 0) rebootQuestion.open()
                        else if (index === 1) { if (admin.askShutdown()) shutdownQuestion.open() }
                        else if (index === 2) nodeDbQuestion.open()
                        else factoryQuestion.open()
                    }
                }
            }
        }

        KitProgressBar {
            objectName: "progressBar"
            visible: admin.busy
            width: flick.column.width
            indeterminate: true
            label: "Команда отправляется"
        }
    }
}
