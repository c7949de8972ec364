import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Chat

// The previews of a body's picture links under its text: up to three thumbnails of 240 × 180,
// wrapped into lines; a tap opens the viewer. Nothing at all while previews are off.
Flow {
    id: previews

    // The picture addresses of the body, in order.
    property var addresses: []
    // Opens the viewer on an address.
    signal open(string address)

    objectName: "messageImages"
    visible: addresses.length > 0
    spacing: 4
    // The width the thumbnails ask of the bubble: two to a line at most.
    readonly property real wantedWidth: visible ? Math.min(addresses.length, 2) * 244 - 4 : 0

    Repeater {
        model: previews.addresses
        Item {
            id: thumb
            required property string modelData
            objectName: "messageThumb"
            width: 240
            height: 180
            // The provider answers a picture it cannot have with a 1 × 1 marker.
            readonly property bool failed: picture.status === Image.Error
                                           || (picture.status === Image.Ready && picture.implicitWidth <= 1)
            readonly property bool settled: picture.status === Image.Ready || failed

            Rectangle {
                anchors.fill: parent
                radius: 12
                color: Theme.surfaceContainerHighest
                visible: picture.status !== Image.Ready || thumb.failed
            }
            Image {
                id: picture
                anchors.fill: parent
                source: ChatMedia.thumbnailSource(thumb.modelData)
                // The picture cache keeps the pictures: one address can be dropped from it.
                cache: false
                asynchronous: true
                smooth: true
                mipmap: true
                fillMode: Image.PreserveAspectCrop
            }
            BusySpinner {
                anchors.centerIn: parent
                width: 20
                height: 20
                running: picture.status === Image.Loading
                visible: running
            }
            // A picture that cannot be had: its reason, centred in the small label style.
            KitText {
                objectName: "thumbUnavailable"
                visible: thumb.failed
                anchors.centerIn: parent
                width: parent.width - 24
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "Картинка недоступна\n(удалена или истёк срок)"
                font.pixelSize: Theme.labelSmall
                font.weight: Font.Medium
                color: Theme.onSurface
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: previews.open(thumb.modelData)
            }
        }
    }
}
