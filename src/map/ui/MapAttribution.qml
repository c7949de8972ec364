import QtQuick

// The credit line of the map's tiles at the bottom right of a map: the standard box, or the
// compact one ("© " and the text in small near-black type on white at 70 %).
Rectangle {
    id: box

    property string text
    property bool compact: false

    anchors.right: parent ? parent.right : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    width: label.implicitWidth + (compact ? 8 : 12)
    height: label.implicitHeight + (compact ? 2 : 6)
    color: compact ? Qt.rgba(1, 1, 1, 0.7) : Qt.rgba(1, 1, 1, 0.85)

    Text {
        id: label
        objectName: "attributionText"
        anchors.centerIn: parent
        text: (box.compact ? "© " : "") + box.text
        textFormat: Text.PlainText
        color: box.compact ? "#212121" : "#333333"
        font.pointSize: box.compact ? 9 : 10
    }
}
