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
            id: mirrorBadge
            objectName: "mirrorBadge"
            visible: LinkBadgeState.hasMirror
            width: 40
            height: 40
            contentItem: Icon {
                glyph: Icons.globe
                size: 18
                color: Kit.readableOn(LinkBadgeState.mirrorColor, Theme.surfaceContainer, 3.0)
            }
            background: Rectangle {
                radius: 20
                color: mirrorBadge.hovered || mirrorBadge.visualFocus ? Qt.alpha(Theme.onSurface, 0.08) : "transparent"
                FocusRing { visible: mirrorBadge.visualFocus; radius: parent.radius; gap: 0 }
            }
            Accessible.role: Accessible.Button
            Accessible.name: LinkBadgeState.mirrorTooltip
            Loader {
                active: mirrorBadge.hovered && LinkBadgeState.mirrorTooltip !== ""
                sourceComponent: KitToolTip { parent: mirrorBadge; text: LinkBadgeState.mirrorTooltip; visible: true; delay: 500 }
            }
            onClicked: LinkBadgeState.openMirror()
        }

        ToolButton {
            id: radioBadge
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
                color: Kit.readableOn(LinkBadgeState.radioColor, Theme.surfaceContainer, 4.5)
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: 8
                color: radioBadge.hovered || radioBadge.visualFocus ? Qt.alpha(Theme.onSurface, 0.08) : "transparent"
                FocusRing { visible: radioBadge.visualFocus; radius: parent.radius; gap: 0 }
            }
            Accessible.role: Accessible.Button
            Accessible.name: LinkBadgeState.radioTooltip !== "" ? LinkBadgeState.radioTooltip : LinkBadgeState.shortName
            Loader {
                active: radioBadge.hovered && LinkBadgeState.radioTooltip !== ""
                sourceComponent: KitToolTip { parent: radioBadge; text: LinkBadgeState.radioTooltip; visible: true; delay: 500 }
            }
            onClicked: LinkBadgeState.openRadio()
        }
    }
}
