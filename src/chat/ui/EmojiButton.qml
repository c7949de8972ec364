import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import TarvoltMesh.Kit
import TarvoltMesh.Chat

// One emoji to choose (the message menu's quick row, the skin tones of the picker): the emoji in
// colour on a rounded square that shows hover, press and keyboard focus in the theme's tones.
T.AbstractButton {
    id: control

    property string emoji
    // What a screen reader says; the emoji itself when empty.
    property string name
    property int emojiSize: 24

    implicitWidth: 44
    implicitHeight: 44
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    padding: 0

    Accessible.role: Accessible.Button
    Accessible.name: name !== "" ? name : emoji
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    contentItem: Text {
        text: EmojiFont.shown(control.emoji)
        textFormat: Text.PlainText
        font.family: EmojiFont.family
        font.pixelSize: control.emojiSize
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Item {
        Rectangle {
            objectName: "hoverLayer"
            anchors.centerIn: parent
            width: Math.min(parent.width, parent.height + 8)
            height: parent.height
            radius: 12
            color: Theme.onSurface
            opacity: control.pressed ? 0.12 : control.hovered ? 0.08 : 0
            FocusRing {
                visible: control.visualFocus
                radius: 14
            }
        }
    }
}
