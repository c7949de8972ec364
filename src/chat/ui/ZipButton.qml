import QtQuick
import QtQuick.Templates as T
import TarvoltMesh.Kit

// The glyph compression level: a pill with "ZIP" in the level's colour; a tap (or Enter, Space)
// goes to the next level. A screen reader hears "Сжатие GlyphZip" and the level's own words.
T.AbstractButton {
    id: zip

    property int level: 0
    property string tip
    signal tapped()

    // The level's colour, darkened or lightened as far as the composer's surface needs to read it.
    readonly property color tone: Kit.readableOn(["#9E9E9E", "#34A853", "#F29900", "#E53935"][Math.max(0, Math.min(3, level))],
                                                 Theme.surfaceContainerLow, 4.5)

    implicitWidth: 52
    implicitHeight: 48
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    padding: 0

    Accessible.role: Accessible.Button
    Accessible.name: "Сжатие GlyphZip"
    Accessible.description: tip
    Accessible.onPressAction: zip.tapped()
    Keys.onReturnPressed: zip.tapped()
    Keys.onEnterPressed: zip.tapped()
    onClicked: zip.tapped()

    HoverHandler { cursorShape: Qt.PointingHandCursor }
    Loader {
        active: zip.hovered && zip.tip !== ""
        sourceComponent: KitToolTip {
            parent: zip
            text: zip.tip
            visible: true
        }
    }

    contentItem: Item {}
    background: Rectangle {
        objectName: "zipPill"
        x: (zip.width - width) / 2
        y: (zip.height - height) / 2
        width: 44
        height: 26
        radius: height / 2
        color: Qt.rgba(zip.tone.r, zip.tone.g, zip.tone.b, zip.pressed ? 0.3 : zip.hovered || zip.visualFocus ? 0.24 : 0.18)
        border.width: 1
        border.color: Qt.rgba(zip.tone.r, zip.tone.g, zip.tone.b, 0.6)

        Text {
            anchors.centerIn: parent
            text: "ZIP"
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.bold: true
            color: zip.tone
        }
        FocusRing {
            visible: zip.visualFocus
            radius: parent.radius
        }
    }
}
