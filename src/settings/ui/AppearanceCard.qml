import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Settings

// "Оформление": the theme, the accent colour and the colour of mentions.
SectionCard {
    id: card

    required property var vm

    title: "Оформление"

    Column {
        width: card.width
        padding: 16
        spacing: 12

        // The four themes side by side at every width, the chosen one filled without a check;
        // where the segments are too narrow for their labels, the labels get smaller first and
        // are cut only below the smallest label size.
        SegmentedButton {
            id: themeChoice
            objectName: "themeChoice"
            width: parent.width - 32
            showSelectedIcon: false
            minimumPixelSize: Theme.labelSmall
            model: card.vm.themeLabelList()
            currentIndex: card.vm.themeIndex
            onActivated: function(index) { card.vm.setTheme(index) }
        }

        Label {
            text: "Цвет акцента"
            textFormat: Text.PlainText
            font.pixelSize: Theme.bodyLarge
            color: Theme.onSurface
        }
        Flow {
            objectName: "accentDots"
            width: parent.width - 32
            spacing: 8
            Repeater {
                model: card.vm.accents
                delegate: AccentDot {
                    required property var model
                    objectName: "accent_" + model.key
                    fill: model.color
                    label: model.label
                    selected: card.vm.accent === model.key
                    onClicked: card.vm.setAccent(model.key)
                }
            }
        }

        Column {
            width: parent.width - 32
            spacing: 2
            KitText {
                width: parent.width
                wrapMode: Text.Wrap
                text: "Обращения ко мне"
                textFormat: Text.PlainText
                font.pixelSize: Theme.bodyLarge
                color: Theme.onSurface
            }
            KitText {
                width: parent.width
                text: "Цвет сообщений с упоминанием или ответом на ваше"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.bodyMedium
                color: Theme.onSurfaceVariant
            }
        }
        Flow {
            objectName: "mentionDots"
            width: parent.width - 32
            spacing: 8
            Repeater {
                model: card.vm.accents
                delegate: AccentDot {
                    required property var model
                    objectName: "mention_" + model.key
                    fill: model.color
                    label: model.label
                    selected: card.vm.mentionColor === model.key
                    onClicked: card.vm.setMentionColor(model.key)
                }
            }
            AccentDot {
                objectName: "mention_off"
                none: true
                label: "Без подсветки"
                selected: card.vm.mentionColor === "off"
                onClicked: card.vm.setMentionColor("off")
            }
        }
    }
}
