import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Settings

// The program's database files: every node database with export and deletion, the import of a
// node database, and the export and import of the application database.
SettingsPageFrame {
    id: page

    title: "Данные"

    DataPageModel {
        id: vm
        objectName: "dataModel"
        onConfirm: function(title, text, action) {
            question.title = title
            question.answers = [{ text: "Отмена", name: "cancelButton" },
                                { text: action, filled: true, name: "confirmButton" }]
            question.ask(text, null)
        }
        onToast: function(text) { if (page.visible) Toasts.show(text) }
    }

    SectionCard {
        id: dbCard
        width: parent.width
        title: "Базы нод"
        footer: "У каждой ноды своя база: ноды, каналы, сообщения и копия зеркала. Хранится до 5 баз, самая давно не использованная удаляется. Открытую базу удалить нельзя."

        Column {
            width: dbCard.width

            Item {
                width: parent.width
                height: 24
                visible: vm.databases && !vm.databases.ready
                KitProgressBar {
                    objectName: "dbLoading"
                    anchors.centerIn: parent
                    width: parent.width - 32
                    indeterminate: true
                    label: "Загрузка"
                }
            }
            MeshTile {
                visible: vm.databases && vm.databases.ready && vm.databases.error !== ""
                title: vm.databases ? "Не удалось прочитать: " + vm.databases.error : ""
            }
            Repeater {
                model: vm.databases
                delegate: Column {
                    id: entry
                    required property int index
                    required property var num
                    required property string name
                    required property var bytes
                    required property bool active
                    width: dbCard.width
                    RowDivider { first: entry.index === 0 }
                    SettingsRow {
                        objectName: "db_" + entry.num
                        title: entry.name
                        subtitle: vm.subtitle(entry.bytes, entry.active)
                        glyph: SettingsGlyphs.storage
                        // Filled for the open database, outlined for the others.
                        glyphOutlined: !entry.active
                        showsTrailingText: true
                        trailing: Component { Icon { glyph: SettingsGlyphs.moreVert; color: Theme.onSurfaceVariant } }
                        onActivated: menu.openFor(entry.num, entry.name, entry.active)
                    }
                }
            }
        }
    }

    SectionCard {
        width: parent.width
        SettingsRow {
            objectName: "importDb"
            title: "Импорт базы ноды из файла"
            glyph: SettingsGlyphs.fileOpen
            onActivated: vm.importDb()
        }
    }

    SectionCard {
        id: appCard
        width: parent.width
        title: "База приложения"
        footer: "Настройки приложения и недавние подключения — например, чтобы вернуть их после переустановки. В файле адреса ваших нод и зеркала: никому его не передавайте."
        Column {
            width: appCard.width
            SettingsRow {
                objectName: "exportApp"
                title: "Экспорт в файл"
                glyph: SettingsGlyphs.save
                onActivated: vm.exportApp()
            }
            RowDivider {}
            SettingsRow {
                objectName: "importApp"
                title: "Импорт из файла"
                glyph: SettingsGlyphs.fileOpen
                onActivated: vm.importApp()
            }
        }
    }

    DbMenuSheet {
        id: menu
        onExportChosen: function(num) { vm.exportDb(num) }
        onDeleteChosen: function(num, name) { vm.deleteDb(num, name) }
    }

    QuestionDialog {
        id: question
        onAnswered: function(value) { vm.answer(value === 1) }
    }
}
