import QtQuick
import TarvoltMesh.Kit

// A node's round avatar: its colour from the node number and its short name ("?" without one).
Rectangle {
    id: avatar

    property double nodeNum: 0
    property string shortName
    property int size: 40

    width: size
    height: size
    radius: size / 2
    color: Kit.nodeColor(nodeNum)
    // A fill close to the page (a black avatar on the black theme) gets a thin ring.
    border.width: Kit.avatarNeedsRing(color, Theme.background) ? 1 : 0
    border.color: Theme.outline
    Accessible.ignored: true

    Text {
        objectName: "avatarText"
        anchors.centerIn: parent
        width: avatar.size * 0.76
        height: avatar.size * 0.76
        text: Kit.avatarText(avatar.shortName)
        textFormat: Text.PlainText
        color: Kit.avatarTextColor(avatar.color)
        font.pixelSize: Math.max(1, Math.round(avatar.size * 0.32))
        font.weight: Font.Bold
        fontSizeMode: Text.Fit
        minimumPixelSize: 4
        maximumLineCount: 1
        wrapMode: Text.NoWrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
