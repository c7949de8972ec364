import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Nodes

// The "Действия" card: the commands of another node, or the broadcasts of the own node.
SectionCard {
    id: card

    required property NodePageController facts
    required property NodeActionsController can
    readonly property double nodeNum: facts.nodeNum

    visible: !can.own || can.ownCard
    title: "Действия"

    component Action: AbstractButton {
        id: action
        property string glyph
        property bool ready: true
        property var run
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.alignment: Qt.AlignTop
        implicitHeight: cell.implicitHeight + 16
        padding: 4
        topPadding: 8
        onClicked: if (ready) run()
        Keys.onReturnPressed: action.clicked()
        Keys.onEnterPressed: action.clicked()
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: text
        background: Rectangle {
            radius: 8
            color: action.pressed && action.ready ? Theme.surfaceContainerHighest
                 : action.hovered && action.ready ? Theme.surfaceContainerHigh : "transparent"
            FocusRing { visible: action.visualFocus; radius: parent.radius; gap: 0 }
        }
        hoverEnabled: true
        contentItem: Column {
            id: cell
            spacing: 4
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                glyph: action.glyph
                color: action.ready ? Theme.primary : Theme.disabledContent
            }
            // One size for every action; a long label takes a second line.
            KitText {
                objectName: "actionLabel"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                text: action.text
                textFormat: Text.PlainText
                font.pixelSize: Theme.labelSmall
                color: action.ready ? Theme.onSurface : Theme.disabledContent
            }
        }
    }

    // The cells' labels keep the card's 16 px from its edges (12 here and 4 in the cell).
    RowLayout {
        objectName: "actionRow"
        visible: !card.can.own
        x: 12
        width: parent.width - 24
        spacing: 0
        Action {
            visible: card.can.canWrite
            text: "Написать"
            glyph: Icons.chatBubble
            run: () => Navigation.replace("/chat/dm%3A" + card.nodeNum)
        }
        Action { text: "Трассировка маршрута"; glyph: NodeGlyphs.route; ready: card.can.canTraceroute; run: () => card.can.traceroute() }
        Action { text: "Обменяться NodeInfo"; glyph: NodeGlyphs.badge; ready: card.can.canExchangeNodeInfo; run: () => card.can.exchangeNodeInfo() }
        Action { text: "Обменяться местоположением"; glyph: NodeGlyphs.swap; ready: card.can.canExchangePosition; run: () => card.can.exchangePosition() }
    }
    RowLayout {
        objectName: "ownActionRow"
        visible: card.can.own && card.can.canSend
        x: 12
        width: parent.width - 24
        spacing: 0
        Action { text: "Отправить Nodeinfo"; glyph: NodeGlyphs.badge; run: () => card.can.broadcastNodeInfo() }
        Action { text: "Отправить позицию"; glyph: NodeGlyphs.myLocation; ready: card.can.ownPosition; run: () => card.can.broadcastPosition() }
    }
    MeshTile {
        visible: !card.can.own && card.facts.mapPosition
        width: parent.width
        title: "Перейти к ноде"
        leading: Component { Icon { glyph: NodeGlyphs.mapIcon; color: Theme.onSurfaceVariant } }
        tapAction: () => { card.can.showOnMap(); Navigation.replace("/map") }
    }
    MeshTile {
        visible: card.facts.contactUrl !== ""
        width: parent.width
        title: "Поделиться QR контакта"
        leading: Component { Icon { glyph: NodeGlyphs.qr; color: Theme.onSurfaceVariant } }
        tapAction: () => qrDialog.createObject(card, {title: card.facts.title, link: card.facts.contactUrl}).open()
    }
    SwitchRow {
        visible: !card.can.own
        text: "Отключить уведомления"
        glyph: NodeGlyphs.bellOff
        checked: card.can.muted
        onToggled: card.can.muted = checked
    }
    SwitchRow {
        objectName: "favoriteSwitch"
        visible: !card.can.own
        text: "Избранное"
        glyph: NodeGlyphs.starBorder
        enabled: card.can.canFavorite
        checked: card.facts.favorite
        onToggled: { const wanted = checked; checked = Qt.binding(() => card.facts.favorite); card.can.setFavorite(wanted) }
    }
    SwitchRow {
        visible: !card.can.own
        text: "Игнорировать"
        glyph: NodeGlyphs.block
        checked: card.facts.ignored
        onToggled: { const wanted = checked; checked = Qt.binding(() => card.facts.ignored); card.can.setIgnored(wanted) }
    }

    component SwitchRow: KitSwitch {
        width: card.width
        sideMargin: 16
        topPadding: 12
        bottomPadding: 12
    }

    Component {
        id: qrDialog
        ContactQrDialog { onClosed: destroy() }
    }
}
