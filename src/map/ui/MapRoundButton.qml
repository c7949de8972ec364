import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import TarvoltMesh.Kit

// A small round button over the map: a raised surface with a thin edge, so that it stands out
// from any tile beneath it, and the kit's hover, press and focus states.
T.AbstractButton {
    id: button

    property string glyph
    property string tip

    width: 44
    height: 44
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: tip
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    // Made on hover only, as the kit's icon buttons do.
    Loader {
        active: button.hovered && button.tip.length > 0
        sourceComponent: KitToolTip {
            parent: button
            text: button.tip
            delay: 500
            visible: true
        }
    }

    contentItem: Icon {
        glyph: button.glyph
        size: 22
        color: button.enabled ? Theme.onSurface : Theme.disabledContent
    }

    background: Rectangle {
        radius: width / 2
        color: Theme.surfaceContainerHigh
        border.width: 1
        border.color: Theme.outlineVariant
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.onSurface
            opacity: !button.enabled ? 0 : button.pressed ? 0.12 : button.hovered || button.visualFocus ? 0.08 : 0
        }
        FocusRing { visible: button.visualFocus; radius: parent.radius }
    }
}
