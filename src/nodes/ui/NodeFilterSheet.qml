import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Nodes

// How the node list sorts and which nodes it keeps; every tap changes the shared filter at once.
KitSheet {
    id: sheet

    NodeFilterController { id: vm }

    // A small title: 14 px, medium weight.
    component Heading: Label {
        objectName: "filterHeading"
        topPadding: 8
        font.pixelSize: 14
        font.weight: Font.Medium
        color: Theme.onSurface
    }

    Heading { text: "Сортировка" }
    Flow {
        width: parent.width
        spacing: 8
        Repeater {
            model: [["по времени", "lastHeard"], ["по имени", "name"], ["по SNR", "snr"], ["по хопам", "hops"]]
            ChoiceChip {
                required property var modelData
                text: modelData[0]
                chosen: vm.sort === modelData[1]
                onClicked: vm.sort = modelData[1]
            }
        }
    }

    Heading { text: "Слышали" }
    Flow {
        width: parent.width
        spacing: 8
        Repeater {
            model: [["за час", 1], ["за 2 ч", 2], ["за сутки", 24], ["за 7 дней", 168], ["за всё время", -1]]
            ChoiceChip {
                required property var modelData
                text: modelData[0]
                chosen: vm.onlineHours === modelData[1]
                onClicked: vm.onlineHours = modelData[1]
            }
        }
    }

    Heading { text: "Хопов не больше" }
    Flow {
        width: parent.width
        spacing: 8
        Repeater {
            model: [["любое", -1], ["напрямую", 0], ["1", 1], ["2", 2], ["3", 3]]
            ChoiceChip {
                required property var modelData
                text: modelData[0]
                chosen: vm.maxHops === modelData[1]
                onClicked: vm.maxHops = modelData[1]
            }
        }
    }

    Heading { text: "Роли" }
    // Chips 8 px apart, their rows 4 px apart: the flow keeps 4 px each way and every chip
    // takes 4 px more after it.
    Flow {
        objectName: "roleChips"
        width: parent.width
        spacing: 4
        RoleChip {
            text: "все"
            chosen: vm.noRoleChosen
            onClicked: vm.clearRoles()
        }
        Repeater {
            model: vm.roleChips
            RoleChip {
                required property var modelData
                text: modelData.label
                chosen: modelData.chosen
                onClicked: vm.setRoleChosen(modelData.role, !chosen)
            }
        }
    }
    component RoleChip: Item {
        property alias text: chip.text
        property alias chosen: chip.chosen
        signal clicked()
        width: chip.width + 4
        height: chip.height
        ChoiceChip {
            id: chip
            onClicked: parent.clicked()
        }
    }

    Heading { text: "Источник"; visible: vm.mirrorActive }
    Flow {
        visible: vm.mirrorActive
        width: parent.width
        spacing: 8
        Repeater {
            model: [["все", "all"], ["радио", "radio"], ["зеркало", "mirror"]]
            ChoiceChip {
                required property var modelData
                text: modelData[0]
                chosen: vm.source === modelData[1]
                onClicked: vm.source = modelData[1]
            }
        }
    }

    Item { width: 1; height: 8 }
    Repeater {
        model: [["Только избранные", "", "favoritesOnly"],
                ["Только зашифрованные", "Есть публичный ключ (PKI)", "encryptedOnly"],
                ["Только подписанные", "Подписывают пакеты (прошивка 2.8)", "signedOnly"],
                ["Скрыть ноды через MQTT", "", "hideMqtt"],
                ["Показывать игнорируемые", "", "showIgnored"]]
        RowLayout {
            required property var modelData
            width: parent.width
            Column {
                Layout.fillWidth: true
                Label { text: modelData[0]; font.pixelSize: Theme.bodyLarge; color: Theme.onSurface }
                Label {
                    visible: modelData[1] !== ""
                    text: modelData[1]
                    font.pixelSize: Theme.bodySmall
                    color: Theme.onSurfaceVariant
                }
            }
            KitSwitch {
                Accessible.name: modelData[0]
                checked: vm[modelData[2]]
                onToggled: vm[modelData[2]] = checked
            }
        }
    }

    Item { width: 1; height: 8 }
    RowLayout {
        width: parent.width
        TextButton {
            visible: vm.active
            text: "Сбросить фильтры"
            onClicked: vm.reset()
        }
        Item { Layout.fillWidth: true }
        FilledButton {
            text: "Готово"
            onClicked: sheet.close()
        }
    }
}
