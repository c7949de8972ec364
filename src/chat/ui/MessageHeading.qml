import QtQuick
import TarvoltMesh.Kit

// What stands above a message when it starts a day or is the first one unread: the day chip, then
// the divider of the new messages.
Item {
    id: heading

    // The day the message starts, as the chip tells it.
    required property string dayText
    property bool showDay: false
    property bool showDivider: false
    // The height the divider takes.
    property real dividerHeight: 32
    property font dayFont
    property font dividerFont
    // The height the day chip takes with the space around it (0 without one).
    readonly property real dayHeight: showDay ? dayChip.height + 16 : 0

    Rectangle {
        id: dayChip
        objectName: "dayChip"
        visible: heading.showDay
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        width: dayLabel.implicitWidth + 24
        height: dayLabel.implicitHeight + 8
        radius: height / 2
        color: Theme.surfaceContainerHighest
        Text {
            id: dayLabel
            anchors.centerIn: parent
            text: heading.dayText
            textFormat: Text.PlainText
            font: heading.dayFont
            color: Theme.onSurfaceVariant
        }
    }
    Item {
        objectName: "unreadDivider"
        visible: heading.showDivider
        y: heading.dayHeight
        width: parent.width
        height: heading.dividerHeight
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            x: 12
            width: parent.width - 24
            height: 1
            color: Theme.primary
        }
        // The label on the page's background, 8 px of it on either side.
        Rectangle {
            anchors.centerIn: parent
            width: dividerLabel.implicitWidth + 16
            height: dividerLabel.implicitHeight
            color: Theme.background
            Text {
                id: dividerLabel
                x: 8
                text: "Новые сообщения"
                font: heading.dividerFont
                color: Theme.primary
            }
        }
    }
}
