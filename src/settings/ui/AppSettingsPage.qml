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
            checked: vm.settings.appCloseToTray
            onToggled: function(on) { vm.settings.appCloseToTray = on }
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
                checked: vm.settings.notifyDirect
                onToggled: function(on) { vm.settings.notifyDirect = on; vm.notificationSwitched(on) }
            }
            RowDivider {}
            SwitchRow {
                objectName: "notifyReply"
                title: "Ответы на мои сообщения"
                checked: vm.settings.notifyReply
                onToggled: function(on) { vm.settings.notifyReply = on; vm.notificationSwitched(on) }
            }
            RowDivider {}
            SwitchRow {
                objectName: "notifyReaction"
                title: "Реакции на мои сообщения"
                checked: vm.settings.notifyReaction
                onToggled: function(on) { vm.settings.notifyReaction = on; vm.notificationSwitched(on) }
            }
            RowDivider {}
            SwitchRow {
                objectName: "notifyMention"
                title: "Упоминания моей ноды"
                subtitle: vm.mentionSubtitle
                checked: vm.settings.notifyMention
                onToggled: function(on) { vm.settings.notifyMention = on; vm.notificationSwitched(on) }
            }
            RowDivider {}
            SwitchRow {
                objectName: "notifyTraceroute"
                title: "Трассировка маршрута"
                subtitle: "Пришёл ответ на трассировку"
                checked: vm.settings.notifyTraceroute
                onToggled: function(on) { vm.settings.notifyTraceroute = on; vm.notificationSwitched(on) }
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
                checked: vm.settings.chatShowImages
                onToggled: function(on) { vm.settings.chatShowImages = on }
            }
            RowDivider {}
            SwitchRow {
                objectName: "showIgnored"
                title: "Показывать скрытые сообщения"
                subtitle: "Сообщения игнорируемых нод — свёрнутыми, раскрываются нажатием. Выключено — их не видно совсем"
                checked: vm.settings.messagesShowIgnored
                onToggled: function(on) { vm.settings.messagesShowIgnored = on }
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
                checked: vm.settings.mapRotate
                onToggled: function(on) { vm.settings.mapRotate = on }
            }
            RowDivider {}
            TileCacheRow { objectName: "tileCache"; vm: vm }
        }
    }

    AreaCard { width: parent.width; vm: vm }

    ShareCard { width: parent.width; vm: vm }
}
