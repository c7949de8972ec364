import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Settings

// A row of a settings card that opens something: icon, title, subtitle and a chevron (or a
// trailing text); reachable with Tab, opened with Enter or Space, announced as a button.
MeshTile {
    id: tile

    property string glyph
    // The icon drawn as its outline only (the icon font has filled glyphs).
    property bool glyphOutlined: false
    property string trailingText
    property bool showsTrailingText: false
    signal activated()

    tapAction: function() { tile.activated() }
    leading: glyph !== "" ? leadingIcon : null
    trailing: showsTrailingText ? trailingLabel : null

    // The tile makes it a button reached with Tab and run with Enter or Space, with its focus ring.
    Accessible.description: subtitle !== "" ? subtitle : trailingText

    Component {
        id: leadingIcon
        Icon {
            objectName: "rowGlyph"
            glyph: tile.glyph
            color: tile.glyphOutlined ? "transparent" : Theme.onSurfaceVariant
            style: tile.glyphOutlined ? Text.Outline : Text.Normal
            styleColor: Theme.onSurfaceVariant
        }
    }
    Component {
        id: trailingLabel
        Label {
            objectName: "trailingText"
            text: tile.trailingText
            textFormat: Text.PlainText
            font.pixelSize: Theme.bodyMedium
            color: Theme.onSurfaceVariant
        }
    }
}
