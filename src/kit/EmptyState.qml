import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit

// A placeholder for empty content: an icon and a message, centred, in the muted colour.
Item {
    id: state

    property string glyph: Icons.info
    property string message

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        spacing: 12

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            glyph: state.glyph
            size: 48
            color: Theme.onSurfaceVariant
        }
        KitText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: state.message
            textFormat: Text.PlainText
            font.pixelSize: Theme.bodyLarge
            color: Theme.onSurfaceVariant
        }
    }
}
