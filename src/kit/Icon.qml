import QtQuick
import TarvoltMesh.Kit

// One glyph of the icon font; `glyph` is one of the Icons constants.
Text {
    property string glyph
    property int size: 24

    text: glyph
    textFormat: Text.PlainText
    font.family: "Material Icons"
    font.pixelSize: size
    width: size
    height: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
