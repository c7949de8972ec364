import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import TarvoltMesh

// A small round button over the map.
RoundButton {
    id: button

    property string glyph
    property string tip

    width: 44
    height: 44
    padding: 0
    Material.background: Theme.surfaceContainerHigh
    Material.elevation: 2
    ToolTip.visible: hovered && tip.length > 0
    ToolTip.text: tip
    ToolTip.delay: 500
    Accessible.name: tip
    contentItem: Icon {
        glyph: button.glyph
        size: 22
        color: button.enabled ? Theme.onSurface : Theme.outline
    }
}
