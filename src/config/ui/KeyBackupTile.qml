import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Config

// One tile of the key backup card: icon, title, optional subtitle; disabled (the kit's disabled
// look) and inert while not active.
MeshTile {
    id: tile

    property string glyph
    property bool active: true
    signal activated()

    enabled: active
    wrapsText: true
    leading: Component { Icon { glyph: tile.glyph; color: Theme.onSurfaceVariant } }
    tapAction: active ? function() { tile.activated() } : null
    Accessible.role: Accessible.Button
    Accessible.name: title
}
