import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Settings

// The message filter: the switch that filters every chat and the filter words.
SettingsPageFrame {
    id: page

    title: "Фильтр сообщений"

    MessageFilterModel {
        id: vm
        objectName: "filterModel"
        onToast: function(text, kind) { if (page.visible) Toasts.show(text, kind) }
    }

    function add() {
        if (vm.add(wordField.text)) wordField.text = ""
    }

    SectionCard {
        width: parent.width
        SwitchRow {
            objectName: "filterSwitch"
            title: "Фильтровать все диалоги"
            subtitle: "Скрывать сообщения, содержащие фильтры, в каждом канале и ЛС. Выключить для одного разговора — в его меню."
            checked: vm.enabled
            onToggled: function(on) { vm.setEnabled(on) }
        }
    }

    SectionCard {
        id: wordsCard
        width: parent.width
        title: "Фильтруемые слова"

        Column {
            width: wordsCard.width
            padding: 16
            spacing: 12

            KitText {
                width: parent.width - 32
                text: "Сообщения, содержащие эти слова, будут скрыты. Слово ищется целиком, без учёта регистра; regex:шаблон — регулярное выражение."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.bodySmall
                color: Theme.onSurfaceVariant
            }
            KitTextField {
                id: wordField
                objectName: "wordField"
                width: parent.width - 32
                placeholderText: "Слово или regex:шаблон"
                trailingIconName: SettingsGlyphs.add
                trailingIconLabel: "Добавить"
                onAccepted: page.add()
                onTrailingClicked: page.add()
                Accessible.name: "Слово или regex:шаблон"
            }
            Label {
                objectName: "noWords"
                visible: vm.words.length === 0
                text: "Фильтр слов не настроен"
                textFormat: Text.PlainText
                font.pixelSize: Theme.bodyMedium
                color: Theme.onSurfaceVariant
            }
            Flow {
                width: parent.width - 32
                spacing: 8
                visible: vm.words.length > 0
                Repeater {
                    model: vm.words
                    delegate: WordChip {
                        required property string modelData
                        word: modelData
                        pattern: vm.isPattern(modelData)
                        onRemove: vm.remove(modelData)
                    }
                }
            }
        }
    }
}
