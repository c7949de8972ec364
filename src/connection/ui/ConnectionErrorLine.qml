import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit

// A search's error under its row, in the error colour; takes no place while empty.
KitText {
    width: parent ? parent.width : 0
    visible: text !== ""
    leftPadding: 16
    rightPadding: 16
    topPadding: 4
    bottomPadding: 8
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    font.pixelSize: Theme.bodyMedium
    color: Theme.error
}
