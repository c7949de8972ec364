import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Chat

// A chat's unread count: nothing for 0 (or unknown), the number up to 99, "99+" beyond.
Rectangle {
    id: badge

    property real count: 0
    readonly property string text: ChatUi.unreadBadge(count)

    visible: text.length > 0
    implicitHeight: 20
    implicitWidth: Math.max(20, label.implicitWidth + 12)
    radius: 10
    color: Theme.primary

    Label {
        id: label
        anchors.centerIn: parent
        text: badge.text
        textFormat: Text.PlainText
        font.pixelSize: Theme.labelSmall
        font.bold: true
        color: Theme.onPrimary
    }
}
