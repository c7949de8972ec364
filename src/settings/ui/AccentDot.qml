import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Settings

// One colour choice: a filled circle (a check mark when selected), or the no-colour dot with a
// blocked sign. A button for the keyboard and screen readers, with its selected state.
AbstractButton {
    id: dot

    property color fill
    property bool none: false
    property bool selected: false
    property string label

    implicitWidth: 36
    implicitHeight: 36
    focusPolicy: Qt.StrongFocus
    checkable: false
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: selected
    KitToolTip {
        text: dot.label
        visible: dot.hovered && text !== ""
        delay: 500
    }

    background: Rectangle {
        radius: width / 2
        color: dot.none ? "transparent" : dot.fill
        border.width: dot.selected ? 2 : (dot.none ? 1 : 0)
        border.color: dot.selected ? Theme.onSurface : Theme.outline
    }
    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            visible: dot.none || dot.selected
            glyph: dot.none ? SettingsGlyphs.block : SettingsGlyphs.check
            size: 20
            color: dot.none ? Theme.onSurfaceVariant : "white"
        }
    }
    FocusRing {
        visible: dot.visualFocus
        radius: width / 2
    }
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
}
