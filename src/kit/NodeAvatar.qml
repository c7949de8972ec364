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
    // The fill, the ring of a fill close to the page (a black avatar on the black theme) and the
    // text with its colour are written by the look, from C++.
    border.color: Theme.outline
    Accessible.ignored: true
    AvatarLook {
        fill: avatar
        label: avatarText
        nodeNum: avatar.nodeNum
        shortName: avatar.shortName
        surface: Theme.background
    }

    Text {
        id: avatarText
        objectName: "avatarText"
        anchors.centerIn: parent
        width: avatar.size * 0.76
        height: avatar.size * 0.76
        textFormat: Text.PlainText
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
