import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Chat

// The word filter's button in a conversation's top bar: a filter (crossed out while the filter
// is off in this chat) with the number of hidden messages, and its menu.
IconButton {
    id: button

    property alias count: model.count
    property alias showFiltered: model.showFiltered
    property alias offHere: model.offHere
    readonly property alias model: model

    signal toggleShow()
    signal toggleHere()

    objectName: "filterButton"
    icon.name: model.crossedOut ? ChatGlyphs.filterListOff : ChatGlyphs.filterList
    tint: Theme.onSurface
    hint: "Фильтр сообщений"
    Accessible.description: model.badgeText
    onClicked: menu.open()

    FilterMenu { id: model }

    Rectangle {
        objectName: "filterBadge"
        visible: model.badgeShown
        x: parent.width - width - 2
        y: 2
        height: 16
        width: Math.max(16, badgeLabel.implicitWidth + 8)
        radius: 8
        color: Theme.error
        Label {
            id: badgeLabel
            objectName: "filterBadgeText"
            anchors.centerIn: parent
            text: model.badgeText
            font.pixelSize: Theme.labelSmall
            color: Theme.onError
        }
    }

    KitMenu {
        id: menu
        objectName: "filterMenu"
        y: button.height
        KitMenuItem {
            objectName: "filterShowEntry"
            visible: model.showEntryShown
            height: visible ? 48 : 0
            text: model.showEntryText
            onTriggered: button.toggleShow()
        }
        KitMenuItem {
            objectName: "filterHereEntry"
            height: 48
            text: model.hereEntryText
            onTriggered: button.toggleHere()
        }
    }
}
