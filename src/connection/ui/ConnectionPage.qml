import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Connection

// The start screen: the radio's link with its figures, the recent endpoints, and the three ways
// to find a radio (the local network or a typed address, a Bluetooth LE scan, the serial ports).
Page {
    id: page

    property string address
    property bool hasBack: false
    // True once the window has drawn a frame since the page was made. What that first frame does
    // not show is made then: the sections below the view and the parts of the node card the
    // current link hides.
    property bool drawn: false

    title: "Подключение"

    Connections {
        target: page.Window.window
        enabled: !page.drawn
        function onFrameSwapped() { page.drawn = true }
    }

    ConnectionModel {
        id: screen
        objectName: "connectionModel"
        active: page.visible
    }

    header: AppBar {
        title: page.title
        hasBack: page.hasBack
        scrolled: !flick.atYBeginning
    }

    background: Rectangle { color: Theme.background }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        PageColumn {
            id: column
            flick: flick
            spacing: 20

            // ---- Нода ----
            SectionCard {
                id: nodeCard
                readonly property real columnY: 0
                width: column.width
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
                                color: Kit.readableOn(screen.stateColor, Theme.surfaceContainerLow, 3.0)
                            }
                            Column {
                                Layout.fillWidth: true
                                spacing: 2
                                Label {
                                    objectName: "statusHeading"
                                    width: parent.width
                                    text: screen.heading
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font.pixelSize: Theme.titleMedium
                                    font.weight: Font.Medium
                                    color: Theme.onSurface
                                }
                                Label {
                                    objectName: "statusLine"
                                    width: parent.width
                                    visible: screen.hasTarget
                                    text: screen.secondLine
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.pixelSize: Theme.bodyMedium
                                    color: Theme.onSurfaceVariant
                                }
                            }
                            Loader {
                                visible: screen.buttonText !== ""
                                active: visible || page.drawn
                                sourceComponent: KitButton {
                                    objectName: "statusButton"
                                    readonly property bool filled: screen.buttonText === "Подключить"
                                    // Filled to connect, outlined while it disconnects.
                                    variant: filled ? "filled" : "outlined"
                                    text: screen.buttonText
                                    onClicked: screen.pressStatusButton()
                                }
                            }
                        }

                        Loader {
                            width: parent.width
                            visible: screen.hasTarget
                            active: visible || page.drawn
                            sourceComponent: RowLayout {
                                ConnectionMetric { Layout.fillWidth: true; glyph: ConnectionGlyphs.timer; value: screen.uptimeText; label: "Соединение держится" }
                                ConnectionMetric { Layout.fillWidth: true; glyph: ConnectionGlyphs.schedule; value: screen.lastRxText; label: "Последний пакет от ноды — столько назад" }
                                ConnectionMetric { objectName: "framesMetric"; Layout.fillWidth: true; glyph: ConnectionGlyphs.download; value: screen.framesText; label: "Пакетов получено" }
                                ConnectionMetric { Layout.fillWidth: true; glyph: ConnectionGlyphs.linkOff; value: screen.dropsText; label: "Разрывов соединения" }
                            }
                        }

                        Loader {
                            width: parent.width
                            visible: screen.statsAvailable
                            active: visible || page.drawn
                            sourceComponent: Grid {
                                id: stats
                                columns: 3
                                spacing: 8
                                readonly property real tileWidth: (width - 16) / 3
                                ConnectionStat { width: stats.tileWidth; glyph: ConnectionGlyphs.cellTower; value: screen.statNodes; label: "Нод в эфире" }
                                ConnectionStat { width: stats.tileWidth; glyph: ConnectionGlyphs.hub; value: screen.statOnline; label: "Онлайн" }
                                ConnectionStat { width: stats.tileWidth; glyph: ConnectionGlyphs.tag; value: screen.statChannels; label: "Каналов" }
                                ConnectionStat { width: stats.tileWidth; glyph: screen.statOnMains ? ConnectionGlyphs.mains : ConnectionGlyphs.battery; value: screen.statBattery; label: "Батарея" }
                                ConnectionStat { width: stats.tileWidth; glyph: ConnectionGlyphs.router; value: screen.statChUtil; label: "ChUtil" }
                                ConnectionStat { width: stats.tileWidth; glyph: ConnectionGlyphs.router; value: screen.statAirUtil; label: "AirUtil" }
                            }
                        }
                    }
                }

                Loader {
                    visible: screen.hasTarget
                    active: visible || page.drawn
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
                                checked: screen.autoReconnect
                                onToggled: screen.setAutoReconnect(checked)
                            }
                        }
                    }
                }
            }

            // ---- Недавние ----
            SectionCard {
                id: recentCard
                readonly property real columnY: nodeCard.height > 0 ? nodeCard.height + column.spacing : -1
                width: column.width
                title: "Недавние"

                Item {
                    width: parent.width
                    implicitHeight: Math.max(56, autoLabel.implicitHeight + 16)
                    RowLayout {
                        anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
                        Label {
                            id: autoLabel
                            Layout.fillWidth: true
                            text: "Подключаться к последней ноде при запуске"
                            wrapMode: Text.Wrap
                            font.pixelSize: Theme.bodyLarge
                            color: Theme.onSurface
                        }
                        KitSwitch {
                            objectName: "autoConnectSwitch"
                            Accessible.name: autoLabel.text
                            checked: screen.autoConnect
                            onToggled: screen.setAutoConnect(checked)
                        }
                    }
                }
                Repeater {
                    // The rows join the card; the repeater itself takes no place in it.
                    visible: false
                    model: screen.recent
                    delegate: MeshTile {
                        required property int index
                        required title
                        required property string lines
                        required property string kind
                        objectName: "recentRow"
                        width: parent ? parent.width : 0
                        subtitle: lines
                        leading: Component {
                            Icon {
                                glyph: kind === "ble" ? ConnectionGlyphs.bluetooth : kind === "serial" ? ConnectionGlyphs.usb : ConnectionGlyphs.wifi
                                color: Theme.onSurfaceVariant
                            }
                        }
                        trailing: Component {
                            IconButton {
                                icon.name: ConnectionGlyphs.close
                                hint: "Забыть"
                                onClicked: screen.forgetRecent(index)
                            }
                        }
                        tapAction: function() { screen.connectRecent(index) }
                    }
                }
                MeshTile {
                    visible: screen.recent.count === 0
                    width: parent.width
                    title: "Пока пусто"
                    subtitle: "Здесь появятся ноды, к которым вы подключались"
                    leading: Component { Icon { glyph: ConnectionGlyphs.history; color: Theme.onSurfaceVariant } }
                }
            }

            // ---- Wi-Fi (TCP) ----
            LaterSection {
                id: netCard
                above: recentCard
                sourceComponent: SectionCard {
                    title: "Wi-Fi (TCP)"

                    ConnectionSearchRow {
                        objectName: "netSearchRow"
                        glyph: ConnectionGlyphs.radar
                        title: screen.discovering ? "Идёт поиск в сети…" : "Найти ноды в локальной сети"
                        running: screen.discovering
                        buttonText: screen.discovering ? "Стоп" : "Искать"
                        onPressed: screen.toggleNet()
                    }
                    ErrorLine { text: screen.netError }
                    Repeater {
                        // The rows join the card; the repeater itself takes no place in it.
                        visible: false
                        model: screen.netNodes
                        delegate: MeshTile {
                            required property int index
                            required title
                            required subtitle
                            objectName: "netRow"
                            width: parent ? parent.width : 0
                            leading: Component { Icon { glyph: ConnectionGlyphs.wifi; color: Theme.onSurfaceVariant } }
                            tapAction: function() { screen.connectNet(index) }
                        }
                    }
                    Item {
                        width: parent.width
                        implicitHeight: tcpRow.implicitHeight + 24
                        RowLayout {
                            id: tcpRow
                            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 16; rightMargin: 16 }
                            spacing: 12
                            KitTextField {
                                id: tcpField
                                objectName: "tcpField"
                                Layout.fillWidth: true
                                label: "IP или хост ноды"
                                placeholderText: "192.168.1.100"
                                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhUrlCharactersOnly
                                onAccepted: screen.connectTcp(text)
                            }
                            FilledButton {
                                Layout.alignment: Qt.AlignBottom
                                Layout.bottomMargin: 4
                                objectName: "tcpConnectButton"
                                text: "Подключить"
                                onClicked: screen.connectTcp(tcpField.text)
                            }
                        }
                    }
                }
            }

            // ---- Bluetooth ----
            LaterSection {
                id: bleCard
                above: netCard
                sourceComponent: SectionCard {
                    title: "Bluetooth"

                    ConnectionSearchRow {
                        objectName: "bleSearchRow"
                        glyph: ConnectionGlyphs.bluetoothSearching
                        title: screen.scanning ? "Идёт поиск нод…" : "Найти ноды поблизости"
                        running: screen.scanning
                        buttonText: screen.scanning ? "Стоп" : "Искать"
                        onPressed: screen.toggleScan()
                    }
                    ErrorLine { text: screen.bleError }
                    Repeater {
                        // The rows join the card; the repeater itself takes no place in it.
                        visible: false
                        model: screen.bleDevices
                        delegate: MeshTile {
                            required property int index
                            required title
                            required subtitle
                            objectName: "bleRow"
                            width: parent ? parent.width : 0
                            leading: Component { Icon { glyph: ConnectionGlyphs.bluetooth; color: Theme.onSurfaceVariant } }
                            tapAction: function() { screen.connectBle(index) }
                        }
                    }
                }
            }

            // ---- USB (Serial) ----
            LaterSection {
                id: serialCard
                above: bleCard
                sourceComponent: SectionCard {
                    title: "USB (Serial)"

                    ConnectionSearchRow {
                        objectName: "serialRow"
                        glyph: ConnectionGlyphs.usb
                        title: screen.portsTitle
                        subtitle: "Подключите ноду кабелем USB"
                        buttonText: "Обновить"
                        onPressed: screen.refreshPorts()
                    }
                    ErrorLine { text: screen.serialError }
                    Repeater {
                        // The rows join the card; the repeater itself takes no place in it.
                        visible: false
                        model: screen.ports
                        delegate: MeshTile {
                            required property int index
                            required title
                            required subtitle
                            objectName: "portRow"
                            width: parent ? parent.width : 0
                            leading: Component { Icon { glyph: ConnectionGlyphs.usb; color: Theme.onSurfaceVariant } }
                            tapAction: function() { screen.connectSerial(index) }
                        }
                    }
                }
            }

            // ---- Журнал ----
            LaterSection {
                above: serialCard
                sourceComponent: SectionCard {
                    MeshTile {
                        objectName: "journalRow"
                        width: parent.width
                        title: "Журнал"
                        subtitle: "События соединения, пакеты и лог ноды"
                        leading: Component { Icon { glyph: ConnectionGlyphs.article; color: Theme.onSurfaceVariant } }
                        tapAction: function() { Navigation.replace("/connection/journal") }
                    }
                }
            }
        }
    }

    // A section below the first two: made as soon as its top comes within the view, else once
    // the first frame has been drawn; kept from then on. Its top is counted from the sections
    // above it (their heights are known as soon as they are made, while the column places them
    // only later), so a section waits for the one above it and never counts on a stale place.
    component LaterSection: Loader {
        id: section

        // The section right above this one.
        required property Item above
        // This section's top in the column; -1 while the one above is not made.
        readonly property real columnY: above.columnY < 0 || above.height <= 0 ? -1 : above.columnY + above.height + column.spacing
        readonly property bool wanted: page.drawn || (columnY >= 0 && column.y + columnY < flick.contentY + flick.height)

        width: column.width
        active: false
        onWantedChanged: if (wanted) section.active = true
        Component.onCompleted: if (wanted) section.active = true
    }

    component ErrorLine: Label {
        width: parent ? parent.width : 0
        visible: text !== ""
        leftPadding: 16
        rightPadding: 16
        topPadding: 4
        bottomPadding: 8
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font.pixelSize: Theme.bodyMedium
        color: Theme.error
    }
}
