import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Chat

// The reactions under a bubble: one stadium chip per emoji, its count when more than one sent
// it; a tap shows who reacted.
Flow {
    id: chips

    property var model: []
    property bool outgoing: false
    signal tapped(string emoji)

    objectName: "reactionChips"
    visible: model.length > 0
    spacing: 4
    // The width the chips ask of the bubble (they wrap when it is narrower).
    readonly property real wantedWidth: {
        let sum = 0
        for (let i = 0; i < children.length; ++i)
            if (children[i].objectName === "reactionChip")
                sum += children[i].width + spacing
        return Math.max(0, sum - spacing)
    }

    Repeater {
        model: chips.model
        Rectangle {
            id: chip
            required property var modelData
            objectName: "reactionChip"
            width: chipRow.implicitWidth + 16
            height: chipRow.implicitHeight + 4
            radius: height / 2
            color: chips.outgoing
                   ? Qt.rgba(Theme.onPrimaryContainer.r, Theme.onPrimaryContainer.g, Theme.onPrimaryContainer.b, 0.10)
                   : Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.08)
            Accessible.role: Accessible.Button
            Accessible.name: chip.modelData.accessibleName
            Row {
                id: chipRow
                anchors.centerIn: parent
                spacing: 3
                Label {
                    text: EmojiFont.presented(chip.modelData.emoji)
                    textFormat: Text.PlainText
                    font.family: EmojiFont.family
                    font.pointSize: 15
                    anchors.verticalCenter: parent.verticalCenter
                }
                Label {
                    visible: chip.modelData.countText !== ""
                    text: chip.modelData.countText
                    font.pixelSize: Theme.labelSmall
                    color: Theme.onSurfaceVariant
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: chips.tapped(chip.modelData.emoji)
            }
        }
    }
}
