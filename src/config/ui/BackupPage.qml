import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Config

// The radio's whole configuration to a file and back.
Page {
    id: page

    property string address
    property bool hasBack: true

    title: "Резервная копия и восстановление"
    background: Rectangle { color: Theme.background }
    header: AppBar { title: page.title; hasBack: page.hasBack }

    BackupController {
        id: backup
        objectName: "backupController"
        onToast: (text, kind) => kind === 2 ? Toasts.error(text) : kind === 1 ? Toasts.success(text) : Toasts.show(text)
        onReviewRequested: review.open()
    }

    QuestionDialog {
        id: exportQuestion
        objectName: "exportQuestion"
        title: "Экспорт настроек"
        text: "В файле будут ключи ноды, ключи каналов и пароли Wi-Fi/MQTT. Не передавайте его посторонним."
        answers: [{ text: "Отмена", name: "cancelButton" },
                  { text: "Сохранить", filled: true, name: "confirmButton" }]
        onAccepted: backup.exportProfile()
    }

    ProfileReviewDialog {
        id: review
        objectName: "reviewDialog"
        review: backup.review
        onWrite: backup.write()
        onClosed: if (backup.review) backup.dismissReview()
    }

    PageScroll {
        id: flick
        spacing: 16

        WarningNote {
            objectName: "connectNote"
            visible: !backup.hasOwnNode
            width: flick.column.width
            text: "Подключитесь к своей ноде"
        }

        SectionCard {
            width: flick.column.width
            PageRow {
                objectName: "exportRow"
                title: "Экспорт настроек"
                subtitle: "Файл .cfg, как в официальных приложениях"
                enabled: backup.canExport
                trailing: Component { Item { width: 1; height: 1 } }
                leading: Component { Icon { glyph: ManageGlyphs.upload; color: Theme.onSurfaceVariant } }
                onActivated: exportQuestion.open()
            }
            PageRow {
                objectName: "importRow"
                title: "Импорт настроек"
                subtitle: "Записать конфигурацию из файла в ноду"
                enabled: backup.canImport
                trailing: Component { Item { width: 1; height: 1 } }
                leading: Component { Icon { glyph: ManageGlyphs.download; color: Theme.onSurfaceVariant } }
                onActivated: backup.importProfile()
            }
        }

        KitProgressBar {
            objectName: "progressBar"
            visible: backup.busy
            width: flick.column.width
            indeterminate: true
            label: backup.progress !== "" ? backup.progress : "Выполняется"
        }
        Label {
            objectName: "progressLine"
            visible: backup.busy && backup.progress !== ""
            width: flick.column.width
            text: backup.progress
            textFormat: Text.PlainText
            color: Theme.onSurfaceVariant
        }
    }
}
