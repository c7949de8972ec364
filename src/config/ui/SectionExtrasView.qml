import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Config

// The views a section page shows after its field cards, by the section: notes, the time-zone
// tile, the key tiles and backup card, node text tiles, the MQTT proxy card, the colour sample.
Column {
    id: extras

    required property ConfigSectionController controller
    required property Page page

    spacing: 20

    // Device: the computer's time zone into the form.
    SectionCard {
        width: extras.width
        visible: extras.controller.extras === ConfigSectionController.DeviceExtras
        MeshTile {
            objectName: "phoneTimeZone"
            title: "Использовать часовой пояс телефона"
            subtitle: "Часовой пояс дат на экране и журнале устройства."
            leading: Component { Icon { glyph: ConfigGlyphs.schedule; color: Theme.onSurfaceVariant } }
            tapAction: extras.controller.timeZoneActive ? function() { extras.controller.usePhoneTimeZone() } : null
            Accessible.role: Accessible.Button
            Accessible.name: title
        }
    }

    // Network: a node without Wi-Fi and Ethernet.
    EmptyState {
        width: extras.width
        height: 160
        visible: extras.controller.showNetworkNotice
        glyph: ConfigGlyphs.wifiOff
        message: "У этой ноды нет ни Wi-Fi, ни Ethernet."
    }

    // Security.
    WarningNote {
        width: extras.width
        visible: extras.controller.showSignatureNote
        text: "This device has not reported whether it supports packet signature verification. Update its firmware to configure this setting."
    }
    Loader {
        width: extras.width
        active: extras.controller.extras === ConfigSectionController.SecurityExtras
        visible: active
        sourceComponent: Component {
            SecurityKeyCards {
                width: extras.width
                form: extras.controller.form
                page: extras.page
            }
        }
    }
    WarningNote {
        width: extras.width
        visible: extras.controller.showAdminKeyNote
        text: "An admin key must be set before enabling managed mode."
    }

    // MQTT.
    WarningNote {
        width: extras.width
        visible: extras.controller.showDutyCycleNote
        text: "В вашем регионе действует режим работы 10%. Не рекомендуется использовать MQTT, если у вас ограничен режим работы, так как дополнительный трафик быстро перегрузит вашу сеть LoRa."
    }
    Loader {
        width: extras.width
        active: extras.controller.showProxyCard
        visible: active
        sourceComponent: Component {
            MqttProxyCard {
                width: extras.width
                wanted: extras.controller.proxyWanted
            }
        }
    }
    KitText {
        width: extras.width
        visible: extras.controller.extras === ConfigSectionController.MqttExtras
        text: "Для всей функциональности MQTT, кроме отчета карты, вы также должны настроить восходящую и нисходящую связь для каждого канала, который хотите мостить через MQTT."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.bodyMedium
        color: Theme.onSurfaceVariant
    }

    // Node texts.
    Loader {
        width: extras.width
        active: extras.controller.extras === ConfigSectionController.ExternalNotificationExtras
                || extras.controller.extras === ConfigSectionController.CannedMessageExtras
        visible: active
        sourceComponent: Component {
            NodeTextTile {
                width: extras.width
                page: extras.page
                textKey: extras.controller.extras === ConfigSectionController.CannedMessageExtras ? "cannedMessages" : "ringtone"
            }
        }
    }

    WarningNote {
        width: extras.width
        visible: extras.controller.showServerNote
        text: "Серверы сохранения и пересылки требуют устройство ESP32 с PSRAM или Linux Native."
    }
    WarningNote {
        width: extras.width
        visible: extras.controller.showRangeTestNote
        text: "Range test requires an encrypted private channel. The primary channel on this node is using a default or empty key."
    }

    // Ambient lighting: the colour as the form has it.
    SectionCard {
        width: extras.width
        visible: extras.controller.extras === ConfigSectionController.AmbientLightingExtras
        title: "Образец цвета"
        Item {
            width: extras.width
            height: 72
            Rectangle {
                objectName: "colourSample"
                anchors { fill: parent; margins: 16 }
                radius: 8
                color: extras.controller.sampleColor
                border.width: 1
                border.color: Theme.outline
                Accessible.role: Accessible.Graphic
                Accessible.name: "Образец цвета"
            }
        }
    }

    WarningNote {
        width: extras.width
        visible: extras.controller.showTakNote
        text: "These settings only apply when the device role is TAK or TAK Tracker."
    }
    WarningNote {
        width: extras.width
        visible: extras.controller.showFirmwareNote
        text: "Настройки управления движением в этом приложении — по схеме прошивки 2.8. Обновите прошивку ноды."
    }
}
