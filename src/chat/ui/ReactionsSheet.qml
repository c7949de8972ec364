import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Chat

// Who reacted to a message: a bottom sheet with a tab per emoji (and "Все" before them when
// there are several), one row per reaction; a row opens its sender's node page. The box of the
// tabs' pages is as tall as the largest tab needs, within the screen, whichever tab shows.
KitSheet {
    id: sheet

    // The tabs of the message shown, with their rows.
    readonly property ReactionSheetModel tabsModel: ReactionSheetModel {}
    readonly property int currentTab: tabsModel.currentTab

    objectName: "reactionsSheet"
    contentPadding: 0

    // Opens the sheet of a message on the tapped emoji.
    function show(feed, packetId, emoji) {
        tabsModel.show(feed, packetId, emoji, parent ? parent.height : 800)
        open()
    }

    readonly property string chevronGlyph: "\ue5cc"

    Column {
        id: column
        width: parent ? parent.width : 0

        Label {
            objectName: "reactionsTitle"
            visible: sheet.tabsModel.count === 1
            x: 24
            width: parent.width - 48
            text: sheet.tabsModel.singleTitle
            textFormat: Text.PlainText
            font.pixelSize: Theme.titleMedium
            font.weight: Font.Medium
            color: Theme.onSurface
            bottomPadding: 8
        }
        // One tab per emoji (after "Все"): the chosen one in the primary colour over a bar.
        Flickable {
            id: tabBar
            objectName: "reactionTabs"
            visible: sheet.tabsModel.count > 1
            x: 8
            width: Math.min(parent.width - 16, tabRow.implicitWidth)
            height: 48
            contentWidth: tabRow.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Accessible.role: Accessible.PageTabList
            Row {
                id: tabRow
                Repeater {
                    model: sheet.tabsModel.count > 1 ? sheet.tabsModel : null
                    T.AbstractButton {
                        id: tab
                        required property int index
                        required property string title
                        readonly property bool chosen: sheet.currentTab === index
                        objectName: "reactionTab"
                        height: 48
                        width: tabLabel.implicitWidth + 32
                        hoverEnabled: true
                        focusPolicy: Qt.StrongFocus
                        text: title
                        Accessible.role: Accessible.PageTab
                        Accessible.name: text
                        Accessible.selected: chosen
                        Keys.onReturnPressed: sheet.tabsModel.currentTab = index
                        Keys.onEnterPressed: sheet.tabsModel.currentTab = index
                        Keys.onLeftPressed: sheet.tabsModel.currentTab = Math.max(0, index - 1)
                        Keys.onRightPressed: sheet.tabsModel.currentTab = Math.min(sheet.tabsModel.count - 1, index + 1)
                        onClicked: sheet.tabsModel.currentTab = index
                        contentItem: Text {
                            id: tabLabel
                            text: tab.text
                            textFormat: Text.PlainText
                            font.pixelSize: Theme.labelLarge
                            font.weight: Font.Medium
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            color: tab.chosen ? Theme.primary : Theme.onSurfaceVariant
                        }
                        background: Item {
                            Rectangle {
                                anchors.fill: parent
                                anchors.margins: 4
                                radius: 8
                                color: Theme.onSurface
                                opacity: tab.pressed ? 0.12 : tab.hovered ? 0.08 : 0
                                FocusRing {
                                    visible: tab.visualFocus
                                    gap: 0
                                    radius: 10
                                }
                            }
                            Rectangle {
                                objectName: "reactionTabIndicator"
                                visible: tab.chosen
                                anchors.bottom: parent.bottom
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: Math.max(24, tabLabel.implicitWidth)
                                height: 3
                                radius: 1.5
                                color: Theme.primary
                            }
                        }
                    }
                }
            }
        }
        Rectangle {
            visible: tabBar.visible
            width: parent.width
            height: 1
            color: Theme.outlineVariant
        }

        StackLayout {
            width: parent.width
            height: sheet.tabsModel.listHeight
            currentIndex: sheet.currentTab
            Repeater {
                model: sheet.tabsModel
                ListView {
                    id: rowsView
                    required property ReactionRowsModel rows
                    objectName: "reactionList"
                    clip: true
                    model: rows
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    footer: Item { width: 1; height: 16 }
                    delegate: T.AbstractButton {
                        id: reactionRow
                        required property double nodeNum
                        required property string shortName
                        required property string title
                        required property string subtitle
                        required property string emoji
                        required property bool relayChip
                        required property double relayCount
                        required property double mirrorId
                        required property string relayHint
                        objectName: "reactionRow"
                        width: rowsView.width
                        height: 72
                        leftPadding: 16
                        rightPadding: 16
                        hoverEnabled: true
                        focusPolicy: Qt.StrongFocus
                        Accessible.role: Accessible.Button
                        Accessible.name: reactionRow.title
                        Accessible.description: reactionRow.subtitle
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        background: Rectangle {
                            color: Qt.alpha(Theme.onSurface, reactionRow.pressed ? 0.12 : reactionRow.hovered ? 0.08 : 0)
                            FocusRing {
                                visible: reactionRow.visualFocus
                                gap: -2
                                radius: 4
                            }
                        }
                        onClicked: {
                            sheet.close()
                            Navigation.openNode(reactionRow.nodeNum)
                        }
                        contentItem: RowLayout {
                            spacing: 16
                            NodeAvatar {
                                size: 40
                                nodeNum: reactionRow.nodeNum
                                shortName: reactionRow.shortName
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Label {
                                    Layout.fillWidth: true
                                    text: reactionRow.title
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font.pixelSize: Theme.bodyLarge
                                    color: Theme.onSurface
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: reactionRow.subtitle
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.pixelSize: Theme.bodySmall
                                    color: Theme.onSurfaceVariant
                                }
                            }
                            // The trailing items: the gateway chip, 8 pixels, then the emoji
                            // or the chevron.
                            Row {
                                spacing: 8
                                Layout.alignment: Qt.AlignVCenter
                                T.AbstractButton {
                                    id: relayChip
                                    objectName: "reactionRelayChip"
                                    visible: reactionRow.relayChip
                                    anchors.verticalCenter: parent.verticalCenter
                                    implicitWidth: relayContent.implicitWidth + 16
                                    implicitHeight: 22
                                    hoverEnabled: true
                                    focusPolicy: Qt.StrongFocus
                                    Accessible.role: Accessible.Button
                                    Accessible.name: reactionRow.relayHint
                                    Keys.onReturnPressed: clicked()
                                    Keys.onEnterPressed: clicked()
                                    onClicked: {
                                        sheet.close()
                                        sheet.relayMapAsked(reactionRow.mirrorId)
                                    }
                                    background: Rectangle {
                                        radius: height / 2
                                        color: Qt.alpha(Theme.onSurface, 0.08)
                                        FocusRing {
                                            visible: relayChip.visualFocus
                                            gap: 0
                                            radius: height / 2
                                        }
                                    }
                                    contentItem: Item {
                                        Row {
                                            id: relayContent
                                            anchors.centerIn: parent
                                            spacing: 3
                                            Icon {
                                                anchors.verticalCenter: parent.verticalCenter
                                                glyph: ChatGlyphs.relay
                                                size: 13
                                                color: Theme.outline
                                            }
                                            Label {
                                                anchors.verticalCenter: parent.verticalCenter
                                                text: String(reactionRow.relayCount)
                                                textFormat: Text.PlainText
                                                font.pixelSize: Theme.labelSmall
                                                color: Theme.outline
                                            }
                                        }
                                    }
                                    // "Шлюзы: N. Показать на карте", made on hover only.
                                    Loader {
                                        active: relayChip.hovered
                                        sourceComponent: KitToolTip {
                                            objectName: "reactionRelayHint"
                                            parent: relayChip
                                            text: reactionRow.relayHint
                                            visible: true
                                        }
                                    }
                                }
                                Label {
                                    visible: sheet.tabsModel.showEmoji
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: EmojiFont.presented(reactionRow.emoji)
                                    textFormat: Text.PlainText
                                    font.family: EmojiFont.family
                                    font.pointSize: 22
                                }
                                Icon {
                                    visible: !sheet.tabsModel.showEmoji
                                    anchors.verticalCenter: parent.verticalCenter
                                    glyph: sheet.chevronGlyph
                                    size: 24
                                    color: Theme.onSurfaceVariant
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // The relay map of a mirrored reaction was asked for.
    signal relayMapAsked(double mirrorId)
}
