import QtQuick
import QtQuick.Templates as T
import TarvoltMesh
import TarvoltMesh.Kit

// The side rail of wide windows: the radio's status dot above the five tabs, every label shown.
Rectangle {
    id: rail

    required property Item shell
    // Whether the window has drawn its first frame. The tabs are made once the rail shows, or
    // then.
    property bool drawn: false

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
            model: rail.visible || rail.drawn ? rail.shell.tabs : []
            delegate: T.AbstractButton {
                id: destination
                required property int index
                required property var modelData
                readonly property bool selected: AppRouter.currentTab === index
                readonly property string badge: rail.shell.badgeOf(index)
                objectName: "railTab" + index
                width: rail.width
                height: 60
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                text: modelData.label
                checkable: false
                checked: selected

                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.description: badge !== "" ? "Новых: " + badge : ""
                Accessible.checkable: true
                Accessible.checked: selected
                Accessible.onPressAction: AppRouter.selectTab(destination.index)
                Keys.onReturnPressed: AppRouter.selectTab(destination.index)
                Keys.onEnterPressed: AppRouter.selectTab(destination.index)
                onClicked: AppRouter.selectTab(destination.index)

                background: Item {}
                contentItem: Item {
                    Rectangle {
                        id: pill
                        width: 56
                        height: 32
                        radius: 16
                        anchors { top: parent.top; horizontalCenter: parent.horizontalCenter }
                        color: destination.selected ? Theme.secondaryContainer : "transparent"
                        Rectangle {
                            anchors.fill: parent
                            radius: parent.radius
                            color: destination.selected ? Theme.onSecondaryContainer : Theme.onSurface
                            opacity: destination.pressed ? 0.12 : destination.visualFocus ? 0.08 : destination.hovered ? 0.08 : 0
                        }
                        FocusRing { visible: destination.visualFocus; radius: parent.radius }
                        NavIcon {
                            anchors.centerIn: parent
                            glyph: destination.selected ? destination.modelData.selectedIcon : destination.modelData.icon
                            tint: destination.selected ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
                            outlined: !destination.selected && destination.modelData.outlined
                            badge: destination.badge
                            dot: rail.shell.dotOf(destination.index)
                        }
                    }
                    Text {
                        objectName: "tabLabel"
                        anchors { top: pill.bottom; topMargin: 4; horizontalCenter: parent.horizontalCenter }
                        text: destination.text
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.labelMedium
                        font.weight: destination.selected ? Font.DemiBold : Font.Medium
                        color: destination.selected ? Theme.onSurface : Theme.onSurfaceVariant
                        Accessible.ignored: true
                    }
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
        }
    }
}
