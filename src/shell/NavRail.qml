import QtQuick
import QtQuick.Controls
import TarvoltMesh

// The side rail of wide windows: the radio's status dot above the five tabs, every label shown.
Rectangle {
    id: rail

    required property Item shell

    implicitWidth: 80
    color: Theme.bar

    Column {
        anchors { top: parent.top; left: parent.left; right: parent.right; topMargin: 16 }
        spacing: 12

        StatusDot {
            objectName: "statusDot"
            anchors.horizontalCenter: parent.horizontalCenter
        }

        Item { width: 1; height: 4 }

        Repeater {
            model: rail.shell.tabs
            delegate: Item {
                id: destination
                required property int index
                required property var modelData
                readonly property bool selected: AppRouter.currentTab === index
                objectName: "railTab" + index
                width: rail.width
                height: 60

                Rectangle {
                    id: pill
                    width: 56
                    height: 32
                    radius: 16
                    anchors { top: parent.top; horizontalCenter: parent.horizontalCenter }
                    color: destination.selected ? Theme.secondaryContainer
                                                : hover.hovered ? Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.08) : "transparent"
                    NavIcon {
                        anchors.centerIn: parent
                        glyph: destination.selected ? destination.modelData.selectedIcon : destination.modelData.icon
                        color: destination.selected ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
                        badge: rail.shell.badgeOf(destination.index)
                        dot: rail.shell.dotOf(destination.index)
                    }
                }
                Label {
                    anchors { top: pill.bottom; topMargin: 4; horizontalCenter: parent.horizontalCenter }
                    text: destination.modelData.label
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.labelMedium
                    font.weight: destination.selected ? Font.DemiBold : Font.Medium
                    color: destination.selected ? Theme.onSurface : Theme.onSurfaceVariant
                }
                HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: AppRouter.selectTab(destination.index) }
            }
        }
    }
}
