import QtQuick
import QtQuick.Controls
import TarvoltMesh

// The glyph compression level: a pill with "ZIP" in the level's colour; a tap goes to the next
// level.
Item {
    id: zip

    property int level: 0
    property string tip
    signal tapped()

    readonly property color tone: ["#9E9E9E", "#34A853", "#F29900", "#E53935"][Math.max(0, Math.min(3, level))]

    implicitWidth: 52
    implicitHeight: 48

    Rectangle {
        objectName: "zipPill"
        anchors.centerIn: parent
        width: 44
        height: 26
        radius: height / 2
        color: Qt.rgba(zip.tone.r, zip.tone.g, zip.tone.b, 0.18)
        border.width: 1
        border.color: Qt.rgba(zip.tone.r, zip.tone.g, zip.tone.b, 0.6)

        Label {
            anchors.centerIn: parent
            text: "ZIP"
            font.pixelSize: 12
            font.bold: true
            color: zip.tone
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        hoverEnabled: true
        onClicked: zip.tapped()
        ToolTip.visible: containsMouse
        ToolTip.text: zip.tip
        ToolTip.delay: 500
    }
}
