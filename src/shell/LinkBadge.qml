import QtQuick
import TarvoltMesh
import TarvoltMesh.Kit

// The link badge: the mirror's globe and the linked radio's short name, each in the colour of its
// link; a tap leads to the screen that manages that link. Takes no space when there is nothing
// to show. A red warning stands first while the program cannot keep what arrives.
Item {
    id: badge
    objectName: "linkBadge"
    // Whether the badge shows anything (the kit's slot takes no space otherwise).
    readonly property bool shown: LinkBadgeState.shown
    // Whether the window has drawn its first frame: the buttons of a badge that shows nothing are
    // made only then.
    property bool drawn: false

    implicitWidth: LinkBadgeState.shown && row.item ? row.item.implicitWidth + 8 : 0
    implicitHeight: LinkBadgeState.shown && row.item ? row.item.implicitHeight : 0
    visible: LinkBadgeState.shown

    Loader {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        active: LinkBadgeState.shown || badge.drawn
        sourceComponent: Row {
            spacing: 2

            // Frames that wait for the database, a database that cannot be read: the reason in its
            // tooltip and for a screen reader; a tap leads to the connection screen.
            IconButton {
                id: storeBadge
                objectName: "storeBadge"
                visible: LinkBadgeState.storeProblem !== ""
                icon.name: Icons.warning
                glyphSize: 18
                tint: Kit.readableOn(LinkBadgeState.storeProblemColor, Theme.surfaceContainer, 3.0)
                hint: LinkBadgeState.storeProblem
                onClicked: LinkBadgeState.openRadio()
            }

            IconButton {
                id: mirrorBadge
                objectName: "mirrorBadge"
                visible: LinkBadgeState.hasMirror
                icon.name: Icons.globe
                glyphSize: 18
                tint: Kit.readableOn(LinkBadgeState.mirrorColor, Theme.surfaceContainer, 3.0)
                hint: LinkBadgeState.mirrorTooltip
                onClicked: LinkBadgeState.openMirror()
            }

            IconButton {
                id: radioBadge
                objectName: "radioBadge"
                visible: LinkBadgeState.shortName !== ""
                implicitWidth: Math.max(40, radioName.implicitWidth + 16)
                cornerRadius: 8
                text: LinkBadgeState.shortName
                tint: Kit.readableOn(LinkBadgeState.radioColor, Theme.surfaceContainer, 4.5)
                hint: LinkBadgeState.radioTooltip
                contentItem: Text {
                    id: radioName
                    objectName: "radioBadgeName"
                    text: radioBadge.text
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.labelLarge
                    font.weight: Font.DemiBold
                    color: radioBadge.tint
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: LinkBadgeState.openRadio()
            }
        }
    }
}
