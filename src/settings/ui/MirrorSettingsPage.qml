import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Settings

// The mirror service: on and off, its address checked before it is used, the state of its
// realtime feed, and the channels hidden from the chat list.
SettingsPageFrame {
    id: page

    title: "Зеркало"

    MirrorPageModel {
        id: vm
        objectName: "mirrorModel"
        onToast: function(text) { if (page.visible) Toasts.error(text) }
    }

    SectionCard {
        id: card
        width: parent.width
        footer: "Адрес сервера зеркала: с него приходят чат и ноды из MQTT. Пока зеркало выключено, приложение не обращается ни к каким серверам."

        Column {
            width: card.width
            spacing: 4

            SwitchRow {
                objectName: "mirrorSwitch"
                title: "Зеркало"
                glyph: SettingsGlyphs.globe
                subtitle: vm.switchSubtitle
                checked: vm.enabled
                enabled: !vm.busy
                onToggled: function(on) { if (on) vm.checkAndEnable(); else vm.disable() }
            }
            KitTextField {
                id: addressField
                objectName: "mirrorAddress"
                x: 16
                width: card.width - 32
                label: "Адрес"
                placeholderText: vm.exampleAddress
                text: vm.address
                helperText: vm.helperText
                errorText: vm.addressError
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                onTextEdited: vm.address = text
                onAccepted: vm.checkAndEnable()
            }
            Flow {
                x: 16
                width: card.width - 32
                spacing: 12
                FilledButton {
                    objectName: "checkButton"
                    text: vm.buttonText
                    enabled: vm.buttonEnabled
                    onClicked: vm.checkAndEnable()
                }
                // Beside the button, at its height.
                Item {
                    visible: vm.busy
                    implicitWidth: 20
                    implicitHeight: 40
                    BusySpinner {
                        objectName: "checkSpinner"
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        running: vm.busy
                    }
                }
                TextButton {
                    objectName: "reconnectButton"
                    visible: vm.showReconnect
                    text: "Переподключить"
                    onClicked: vm.reconnect()
                }
            }
            KitText {
                objectName: "resultMessage"
                x: 16
                width: card.width - 32
                visible: text !== ""
                text: vm.errorMessage !== "" ? vm.errorMessage : vm.successMessage
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.bodyMedium
                color: vm.errorMessage !== "" ? Theme.error : vm.successColor
            }
            Item { width: 1; height: 8 }
        }
    }

    SectionCard {
        id: hiddenCard
        objectName: "hiddenChannels"
        width: parent.width
        visible: vm.hiddenChannels.length > 0
        footer: "Сообщения скрытых каналов не загружаются из зеркала. Вернёте канал — его лента подгрузится снова."

        Column {
            width: hiddenCard.width
            Repeater {
                model: vm.hiddenChannels
                delegate: Column {
                    id: hidden
                    required property int index
                    required property string modelData
                    width: hiddenCard.width
                    RowDivider { first: hidden.index === 0 }
                    MeshTile {
                        title: hidden.modelData
                        leading: Component { Icon { glyph: SettingsGlyphs.visibilityOff; color: Theme.onSurfaceVariant } }
                        trailing: Component {
                            TextButton {
                                text: "Вернуть"
                                Accessible.name: "Вернуть " + hidden.modelData
                                onClicked: vm.unhide(hidden.modelData)
                            }
                        }
                    }
                }
            }
        }
    }
}
