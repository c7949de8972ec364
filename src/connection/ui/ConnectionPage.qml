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
    // The page's model, as its cards take it.
    readonly property ConnectionModel connection: screen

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

    PageScroll {
        id: flick
        spacing: 20

        // ---- Нода ----
        ConnectionNodeCard {
            id: nodeCard
            readonly property real columnY: 0
            width: flick.column.width
            screen: page.connection
            drawn: page.drawn
        }

        // ---- Недавние ----
        ConnectionRecentCard {
            id: recentCard
            readonly property real columnY: nodeCard.height > 0 ? nodeCard.height + flick.column.spacing : -1
            width: flick.column.width
            screen: page.connection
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
                ConnectionErrorLine { text: screen.netError }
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
                ConnectionErrorLine { text: screen.bleError }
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
                ConnectionErrorLine { text: screen.serialError }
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

    // A section below the first two: made as soon as its top comes within the view, else once
    // the first frame has been drawn; kept from then on. Its top is counted from the sections
    // above it (their heights are known as soon as they are made, while the column places them
    // only later), so a section waits for the one above it and never counts on a stale place.
    component LaterSection: Loader {
        id: section

        // The section right above this one.
        required property Item above
        // This section's top in the column; -1 while the one above is not made.
        readonly property real columnY: above.columnY < 0 || above.height <= 0 ? -1 : above.columnY + above.height + flick.column.spacing
        readonly property bool wanted: page.drawn || (columnY >= 0 && flick.column.y + columnY < flick.contentY + flick.height)

        width: flick.column.width
        active: false
        onWantedChanged: if (wanted) section.active = true
        Component.onCompleted: if (wanted) section.active = true
    }
}
