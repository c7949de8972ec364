import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Config

// The MQTT page's extra view: the duty-cycle warning, the proxy card and the channel note.
Column {
    id: extras

    required property ConfigSectionController controller
    required property Page page

    spacing: 20

    MqttExtraFacts { id: facts; controller: extras.controller }


    WarningNote {
        width: extras.width
        visible: facts.showDutyCycleNote
        text: "В вашем регионе действует режим работы 10%. Не рекомендуется использовать MQTT, если у вас ограничен режим работы, так как дополнительный трафик быстро перегрузит вашу сеть LoRa."
    }
    Loader {
        width: extras.width
        active: facts.showProxyCard
        visible: active
        sourceComponent: Component {
            MqttProxyCard {
                width: extras.width
                wanted: facts.proxyWanted
            }
        }
    }
    KitText {
        width: extras.width
        text: "Для всей функциональности MQTT, кроме отчета карты, вы также должны настроить восходящую и нисходящую связь для каждого канала, который хотите мостить через MQTT."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.bodyMedium
        color: Theme.onSurfaceVariant
    }
}
