import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Connection

// The connection page's card of the linked node: its state and button, the link's figures, the
// radio's figures and the reconnection switch. The parts the current state hides are made only
// once `drawn` (the window has drawn its first frame) or when they are shown.
SectionCard {
    id: card

    required property ConnectionModel screen
    property bool drawn: false

    title: "Нода"

    Item {
        width: parent.width
        implicitHeight: statusColumn.implicitHeight + 24

        Column {
            id: statusColumn
            x: 16
            y: 12
            width: parent.width - 32
            spacing: 12

            RowLayout {
                width: parent.width
                spacing: 12
                Rectangle {
                    Layout.alignment: Qt.AlignVCenter
                    width: 10
                    height: 10
                    radius: 5
                    color: Kit.readableOn(card.screen.stateColor, Theme.surfaceContainerLow, 3.0)
                }
                Column {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        objectName: "statusHeading"
                        width: parent.width
                        text: card.screen.heading
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: Theme.titleMedium
                        font.weight: Font.Medium
                        color: Theme.onSurface
                    }
                    // Wrapped where it does not fit beside the button: the heading alone keeps to
                    // one line.
                    KitText {
                        objectName: "statusLine"
                        width: parent.width
                        visible: card.screen.hasTarget
                        text: card.screen.secondLine
                        font.pixelSize: Theme.bodyMedium
                        color: Theme.onSurfaceVariant
                    }
                }
                Loader {
                    visible: card.screen.buttonText !== ""
                    active: visible || card.drawn
                    sourceComponent: KitButton {
                        objectName: "statusButton"
                        readonly property bool filled: card.screen.buttonText === "Подключить"
                        // Filled to connect, outlined while it disconnects.
                        variant: filled ? "filled" : "outlined"
                        text: card.screen.buttonText
                        onClicked: card.screen.pressStatusButton()
                    }
                }
            }

            Loader {
                width: parent.width
                visible: card.screen.hasTarget
                active: visible || card.drawn
                sourceComponent: RowLayout {
                    ConnectionMetric { Layout.fillWidth: true; glyph: ConnectionGlyphs.timer; value: card.screen.uptimeText; label: "Соединение держится" }
                    ConnectionMetric { Layout.fillWidth: true; glyph: ConnectionGlyphs.schedule; value: card.screen.lastRxText; label: "Последний пакет от ноды — столько назад" }
                    ConnectionMetric { objectName: "framesMetric"; Layout.fillWidth: true; glyph: ConnectionGlyphs.download; value: card.screen.framesText; label: "Пакетов получено" }
                    ConnectionMetric { Layout.fillWidth: true; glyph: ConnectionGlyphs.linkOff; value: card.screen.dropsText; label: "Разрывов соединения" }
                }
            }

            Loader {
                width: parent.width
                visible: card.screen.statsAvailable
                active: visible || card.drawn
                sourceComponent: Grid {
                    id: stats
                    columns: 3
                    spacing: 8
                    readonly property real tileWidth: (width - 16) / 3
                    ConnectionStat { width: stats.tileWidth; glyph: ConnectionGlyphs.cellTower; value: card.screen.statNodes; label: "Нод в эфире" }
                    ConnectionStat { width: stats.tileWidth; glyph: ConnectionGlyphs.hub; value: card.screen.statOnline; label: "Онлайн" }
                    ConnectionStat { width: stats.tileWidth; glyph: ConnectionGlyphs.tag; value: card.screen.statChannels; label: "Каналов" }
                    ConnectionStat { width: stats.tileWidth; glyph: card.screen.statOnMains ? ConnectionGlyphs.mains : ConnectionGlyphs.battery; value: card.screen.statBattery; label: "Батарея" }
                    ConnectionStat { width: stats.tileWidth; glyph: ConnectionGlyphs.router; value: card.screen.statChUtil; label: "ChUtil" }
                    ConnectionStat { width: stats.tileWidth; glyph: ConnectionGlyphs.router; value: card.screen.statAirUtil; label: "AirUtil" }
                }
            }
        }
    }

    Loader {
        visible: card.screen.hasTarget
        active: visible || card.drawn
        width: parent.width
        sourceComponent: Item {
            implicitHeight: 56
            RowLayout {
                anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
                Column {
                    Layout.fillWidth: true
                    Label { text: "Переподключение"; font.pixelSize: Theme.bodyLarge; color: Theme.onSurface }
                    Label { text: "при обрыве связи"; font.pixelSize: Theme.bodyMedium; color: Theme.onSurfaceVariant }
                }
                KitSwitch {
                    objectName: "autoReconnectSwitch"
                    Accessible.name: "Переподключение при обрыве связи"
                    checked: card.screen.autoReconnect
                    onToggled: card.screen.setAutoReconnect(checked)
                }
            }
        }
    }
}
