import QtQuick
import TarvoltMesh.Kit

// A group of markers: a circle in the primary colour with the number of its nodes.
Rectangle {
    property int count

    width: 40
    height: 40
    radius: 20
    color: Theme.primary

    Text {
        objectName: "clusterCount"
        anchors.centerIn: parent
        text: parent.count
        textFormat: Text.PlainText
        color: Theme.onPrimary
        font.pixelSize: 14
        font.weight: Font.Bold
    }
}
