import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import TarvoltMesh.Kit
import TarvoltMesh.Chat

// The message list's round "Вниз" button: a raised circle in the theme's high surface tone with
// the arrow, and the unread count on its corner.
T.AbstractButton {
    id: control

    property string badge

    implicitWidth: 44
    implicitHeight: 44
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    padding: 0

    Accessible.role: Accessible.Button
    Accessible.name: "Вниз, всё прочитано"
    Accessible.description: badge
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    Loader {
        active: control.hovered
        sourceComponent: KitToolTip {
            parent: control
            text: "Вниз, всё прочитано"
            visible: true
        }
    }

    contentItem: Icon {
        glyph: ChatGlyphs.arrowDownward
        size: 22
        color: Theme.onSurface
    }

    background: Item {
        implicitWidth: 44
        implicitHeight: 44
        // A soft shadow under the circle.
        Rectangle {
            x: -1
            y: 1
            width: parent.width + 2
            height: parent.height + 2
            radius: width / 2
            color: Qt.rgba(0, 0, 0, Theme.dark ? 0.5 : 0.14)
        }
        Rectangle {
            y: 1
            width: parent.width
            height: parent.height
            radius: width / 2
            color: Qt.rgba(0, 0, 0, Theme.dark ? 0.4 : 0.1)
        }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: Theme.surfaceContainerHigh
            border.width: 1
            border.color: Theme.outlineVariant
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: Theme.onSurface
                opacity: control.pressed ? 0.12 : control.visualFocus ? 0.12 : control.hovered ? 0.08 : 0
            }
            FocusRing {
                visible: control.visualFocus
                radius: width / 2
            }
        }
    }

    Rectangle {
        objectName: "feedDownBadge"
        readonly property string text: control.badge
        visible: text !== ""
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: -4
        height: 18
        width: Math.max(18, badgeLabel.implicitWidth + 8)
        radius: 9
        color: Theme.primary
        Label {
            id: badgeLabel
            anchors.centerIn: parent
            text: parent.text
            font.pixelSize: Theme.labelSmall
            color: Theme.onPrimary
        }
    }
}
