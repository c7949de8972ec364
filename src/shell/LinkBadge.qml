import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh

// The link badge: the mirror's globe and the linked radio's short name, each in the colour of its
// link; a tap leads to the screen that manages that link. Takes no space when there is nothing
// to show.
Item {
    id: badge
    objectName: "linkBadge"

    implicitWidth: LinkBadgeState.shown ? row.implicitWidth + 8 : 0
    implicitHeight: LinkBadgeState.shown ? row.implicitHeight : 0
    visible: LinkBadgeState.shown

    Row {
        id: row
        spacing: 2
        anchors.verticalCenter: parent.verticalCenter

        ToolButton {
            objectName: "mirrorBadge"
            visible: LinkBadgeState.hasMirror
            width: 40
            height: 40
            contentItem: Icon {
                glyph: Icons.globe
                size: 18
                color: LinkBadgeState.mirrorColor
            }
            background: Rectangle {
                radius: 20
                color: parent.hovered ? Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.08)
                                      : "transparent"
            }
            ToolTip.visible: hovered
            ToolTip.text: LinkBadgeState.mirrorTooltip
            ToolTip.delay: 500
            onClicked: LinkBadgeState.openMirror()
        }

        ToolButton {
            objectName: "radioBadge"
            visible: LinkBadgeState.shortName !== ""
            height: 40
            leftPadding: 8
            rightPadding: 8
            contentItem: Label {
                objectName: "radioBadgeName"
                text: LinkBadgeState.shortName
                textFormat: Text.PlainText
                font.pixelSize: Theme.labelLarge
                font.weight: Font.DemiBold
                color: LinkBadgeState.radioColor
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: 8
                color: parent.hovered ? Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.08)
                                      : "transparent"
            }
            ToolTip.visible: hovered
            ToolTip.text: LinkBadgeState.radioTooltip
            ToolTip.delay: 500
            onClicked: LinkBadgeState.openRadio()
        }
    }
}
