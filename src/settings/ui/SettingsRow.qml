import QtQuick
import QtQuick.Controls
import TarvoltMesh
import TarvoltMesh.Settings

// A row of a settings card that opens something: icon, title, subtitle and a chevron (or a
// trailing text); reachable with Tab, opened with Enter or Space, announced as a button.
MeshTile {
    id: tile

    property string glyph
    property string trailingText
    property bool showsTrailingText: false
    signal activated()

    activeFocusOnTab: true
    tapAction: function() { tile.activated() }
    leading: glyph !== "" ? leadingIcon : null
    trailing: showsTrailingText ? trailingLabel : null

    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: subtitle !== "" ? subtitle : trailingText
    Accessible.onPressAction: tile.activated()
    Keys.onReturnPressed: tile.activated()
    Keys.onEnterPressed: tile.activated()
    Keys.onSpacePressed: tile.activated()

    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        radius: 8
        color: "transparent"
        border.width: 2
        border.color: Theme.primary
        visible: tile.activeFocus
    }

    Component {
        id: leadingIcon
        Icon { glyph: tile.glyph; color: Theme.onSurfaceVariant }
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
