import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Settings

// The program's own settings: appearance, the window, notifications, the chat, the map and its
// cache, distant nodes and sharing the computer's position. Every control writes at once.
SettingsPageFrame {
    id: page

    title: "Приложение"

    AppSettingsModel {
        id: vm
        objectName: "appSettings"
    }

    AppearanceCard { width: parent.width; vm: vm }

    SectionCard {
        width: parent.width
        title: "Окно"
        SwitchRow {
            objectName: "closeToTray"
            title: "Сворачивать в трей при закрытии"
            subtitle: "Связь с нодой и уведомления продолжают работать. Выключено — крестик закрывает приложение."
            checked: vm.closeToTray
            onToggled: function(on) { vm.setFlag("app.closeToTray", on) }
        }
    }

    SectionCard {
        id: notifyCard
        width: parent.width
        title: "Уведомления"
        footer: "Приходят, пока приложение запущено (в том числе в фоне). Звук и баннеры — в системных настройках уведомлений."
        Column {
            width: notifyCard.width
            SwitchRow {
                objectName: "notifyDirect"
                title: "Личные сообщения"
                checked: vm.notifyDirect
                onToggled: function(on) { vm.setFlag("notify.direct", on) }
            }
            RowDivider {}
            SwitchRow {
                objectName: "notifyReply"
                title: "Ответы на мои сообщения"
                checked: vm.notifyReply
                onToggled: function(on) { vm.setFlag("notify.reply", on) }
            }
            RowDivider {}
            SwitchRow {
                objectName: "notifyReaction"
                title: "Реакции на мои сообщения"
                checked: vm.notifyReaction
                onToggled: function(on) { vm.setFlag("notify.reaction", on) }
            }
            RowDivider {}
            SwitchRow {
                objectName: "notifyMention"
                title: "Упоминания моей ноды"
                subtitle: vm.mentionSubtitle
                checked: vm.notifyMention
                onToggled: function(on) { vm.setFlag("notify.mention", on) }
            }
            RowDivider {}
            SwitchRow {
                objectName: "notifyTraceroute"
                title: "Трассировка маршрута"
                subtitle: "Пришёл ответ на трассировку"
                checked: vm.notifyTraceroute
                onToggled: function(on) { vm.setFlag("notify.traceroute", on) }
            }
        }
    }

    SectionCard {
        id: chatCard
        width: parent.width
        title: "Чат"
        Column {
            width: chatCard.width
            SwitchRow {
                objectName: "showImages"
                title: "Показывать картинки"
                subtitle: vm.showImagesSubtitle
                checked: vm.showImages
                onToggled: function(on) { vm.setFlag("chat.showImages", on) }
            }
            RowDivider {}
            SwitchRow {
                objectName: "showIgnored"
                title: "Показывать скрытые сообщения"
                subtitle: "Сообщения игнорируемых нод — свёрнутыми, раскрываются нажатием. Выключено — их не видно совсем"
                checked: vm.showIgnored
                onToggled: function(on) { vm.setFlag("messages.showIgnored", on) }
            }
        }
    }

    SectionCard {
        id: mapCard
        width: parent.width
        title: "Карта"
        Column {
            width: mapCard.width
            SwitchRow {
                objectName: "mapRotate"
                title: "Вращение карты"
                subtitle: "Поворот двумя пальцами. Выключено — север всегда сверху."
                checked: vm.mapRotate
                onToggled: function(on) { vm.setFlag("map.rotate", on) }
            }
            RowDivider {}
            TileCacheRow { objectName: "tileCache"; vm: vm }
        }
    }

    AreaCard { width: parent.width; vm: vm }

    ShareCard { width: parent.width; vm: vm }
}
