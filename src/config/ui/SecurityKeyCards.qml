import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Config

// The security page's key views over its form: the public key with "Копировать", a new private
// key, and the card of key backups in the secure store and in files.
Column {
    id: cards

    property SettingsFormModel form
    required property Page page

    spacing: 20

    SecurityKeysController {
        id: keys
        objectName: "securityKeys"
        form: cards.form
        onToast: (text, kind) => { if (cards.page.visible) Toasts.show(text, kind) }
        onPickRequested: (title, options) => {
            if (!cards.page.visible) { keys.choose(-1); return }
            picker.title = title
            picker.options = options
            picker.open()
        }
    }

    SectionCard {
        width: cards.width
        Column {
            width: cards.width
            padding: 16
            spacing: 8
            RowLayout {
                width: parent.width - 32
                spacing: 8
                Icon { glyph: ConfigGlyphs.key; color: Theme.onSurfaceVariant; size: 20 }
                Label {
                    Layout.fillWidth: true
                    text: "Публичный ключ"
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.titleMedium
                    color: Theme.onSurface
                }
                TextButton {
                    objectName: "copyPublicKey"
                    text: "Копировать"
                    icon.name: ConfigGlyphs.copy
                    enabled: keys.publicKey !== ""
                    onClicked: keys.copyPublicKey()
                }
            }
            TextEdit {
                objectName: "publicKey"
                width: parent.width - 32
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                textFormat: TextEdit.PlainText
                text: keys.publicKey === "" ? "—" : keys.publicKey
                font.family: "monospace"
                font.pixelSize: Theme.bodyMedium
                color: Theme.onSurface
                selectionColor: Theme.primaryContainer
                selectedTextColor: Theme.onPrimaryContainer
                Accessible.role: Accessible.StaticText
                Accessible.name: "Публичный ключ"
            }
            KitText {
                objectName: "publicKeyNote"
                width: parent.width - 32
                text: "Generated from your private key and sent out to other nodes on the mesh to allow them to compute a shared secret key"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.bodySmall
                // The outline colour, made readable as small text on the card where it falls short.
                color: Kit.readableOn(Theme.outline, Theme.surfaceContainerLow, 4.5)
            }
        }
        MeshTile {
            objectName: "regenerateKey"
            title: "Создать заново закрытый ключ"
            // The whole explanation: what happens to the public key is in its second sentence.
            wrapsText: true
            subtitle: "Создать новый закрытый ключ для замены текущего. Открытый ключ будет автоматически создан из вашего закрытого ключа."
            leading: Component { Icon { glyph: ConfigGlyphs.renew; color: Theme.onSurfaceVariant } }
            tapAction: keys.canRegenerate ? function() {
                regenerateQuestion.ask("Вы уверены, что хотите пересоздать свой приватный ключ?\n\nНоды, которые ранее обменивались ключами с этой нодой, должны будут удалить её и повторно обменяться ключами для того, чтобы возобновить защищённую связь.",
                                       function() { keys.regenerate() })
            } : null
            Accessible.role: Accessible.Button
            Accessible.name: title
        }
    }

    SectionCard {
        width: cards.width
        title: "Резервная копия ключа"
        KeyBackupTile {
            objectName: "backUpKey"
            title: "Резервная копия"
            subtitle: "Сохранить публичные и приватные ключи в безопасном зашифрованном хранилище на этом устройстве."
            glyph: ConfigGlyphs.backup
            active: keys.canBackUp
            onActivated: keys.backUp()
        }
        KeyBackupTile {
            objectName: "restoreKey"
            title: "Восстановить"
            glyph: ConfigGlyphs.restore
            active: keys.canRestore
            onActivated: keys.restore()
        }
        KeyBackupTile {
            objectName: "exportKey"
            title: "Сохранить в файл"
            glyph: ConfigGlyphs.download
            active: keys.canExport
            onActivated: keys.exportToFile()
        }
        KeyBackupTile {
            objectName: "importKey"
            title: "Загрузить из файла"
            glyph: ConfigGlyphs.upload
            active: keys.canImport
            onActivated: keys.importFromFile()
        }
        KeyBackupTile {
            objectName: "deleteKeyBackup"
            title: "Удалить резервную копию ключа"
            glyph: ConfigGlyphs.deleteIcon
            active: keys.canDelete
            onActivated: keys.deleteBackup()
        }
    }

    QuestionDialog {
        id: regenerateQuestion
        title: "Вы уверены?"
        answers: [{ text: "Отмена", name: "cancelButton" },
                  { text: "Пересоздать", filled: true, destructive: true, name: "confirmButton" }]
    }

    BackupPicker {
        id: picker
        objectName: "backupPicker"
        onChosen: (index) => keys.choose(index)
    }
}
