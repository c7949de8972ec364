import QtQuick
import QtQuick.Controls
import TarvoltMesh

// The bottom bar of narrow windows: five tabs with the current one marked.
Rectangle {
    id: bar

    required property Item shell

    implicitHeight: 80
    color: Theme.bar

    Row {
        anchors.fill: parent

        Repeater {
            model: bar.shell.tabs
            delegate: Item {
                id: destination
                required property int index
                required property var modelData
                readonly property bool selected: AppRouter.currentTab === index
                objectName: "barTab" + index
                width: bar.width / 5
                height: bar.height

                Rectangle {
                    id: pill
                    width: 64
                    height: 32
                    radius: 16
                    anchors { top: parent.top; topMargin: 12; horizontalCenter: parent.horizontalCenter }
                    color: destination.selected ? Theme.secondaryContainer : "transparent"
                    NavIcon {
                        anchors.centerIn: parent
                        glyph: destination.selected ? destination.modelData.selectedIcon : destination.modelData.icon
                        color: destination.selected ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
                        badge: bar.shell.badgeOf(destination.index)
                        dot: bar.shell.dotOf(destination.index)
                    }
                }
                Label {
                    anchors { top: pill.bottom; topMargin: 4; horizontalCenter: parent.horizontalCenter }
                    width: parent.width - 4
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: destination.modelData.label
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.labelMedium
                    font.weight: destination.selected ? Font.DemiBold : Font.Medium
                    color: destination.selected ? Theme.onSurface : Theme.onSurfaceVariant
                }
                TapHandler { onTapped: AppRouter.selectTab(destination.index) }
            }
        }
    }
}
