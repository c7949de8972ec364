import QtQuick
import QtQuick.Templates as T
import TarvoltMesh
import TarvoltMesh.Kit

// The bottom bar of narrow windows: five tabs with the current one marked.
Rectangle {
    id: bar

    required property Item shell
    // Whether the window has drawn its first frame. The tabs are made once the bar shows, or
    // then.
    property bool drawn: false

    implicitHeight: 80
    color: Theme.bar

    Row {
        anchors.fill: parent

        Repeater {
            model: bar.visible || bar.drawn ? bar.shell.tabs : []
            delegate: T.AbstractButton {
                id: destination
                required property int index
                required property var modelData
                readonly property bool selected: AppRouter.currentTab === index
                readonly property string badge: bar.shell.badgeOf(index)
                objectName: "barTab" + index
                width: bar.width / 5
                height: bar.height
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
                        width: 64
                        height: 32
                        radius: 16
                        anchors { top: parent.top; topMargin: 12; horizontalCenter: parent.horizontalCenter }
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
                            dot: bar.shell.dotOf(destination.index)
                        }
                    }
                    Text {
                        objectName: "tabLabel"
                        anchors { top: pill.bottom; topMargin: 4; horizontalCenter: parent.horizontalCenter }
                        width: parent.width - 4
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        text: destination.text
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.labelMedium
                        font.weight: destination.selected ? Font.DemiBold : Font.Medium
                        color: destination.selected ? Theme.onSurface : Theme.onSurfaceVariant
                        Accessible.ignored: true
                    }
                }
            }
        }
    }
}
