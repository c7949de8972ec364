import QtQuick
import QtQuick.Templates as T
import TarvoltMesh.Kit

// The kit's icon button: a glyph of the icon font (`icon.name`) in a 40-pixel circle, with the
// hover, press and focus states of the other buttons. `hint` is its tooltip and, unless set
// otherwise, what a screen reader says. A button given a short text as its content instead and
// made wider keeps these states in a pill.
T.AbstractButton {
    id: control

    property string hint
    // The glyph's colour; muted by default, primary for a chosen state.
    property color tint: Theme.onSurfaceVariant
    property int glyphSize: 24
    // The corner radius of the hover, press and focus shape: a circle (a pill when wider) unless
    // set smaller.
    property real cornerRadius: 20

    implicitWidth: 40
    implicitHeight: 40
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    padding: 0

    Accessible.role: Accessible.Button
    Accessible.name: hint !== "" ? hint : text

    Keys.onReturnPressed: event => { if (enabled) control.clicked(); event.accepted = true }
    Keys.onEnterPressed: event => { if (enabled) control.clicked(); event.accepted = true }

    Accessible.onPressAction: if (enabled) control.clicked()

    // Made on hover only: lists hold many icon buttons, few of them ever show their tip.
    Loader {
        active: control.hint !== "" && control.hovered
        sourceComponent: KitToolTip {
            objectName: "iconButtonTip"
            parent: control
            text: control.hint
            visible: true
        }
    }

    contentItem: Icon {
        glyph: control.icon.name
        size: control.glyphSize
        color: control.enabled ? control.tint : Theme.disabledContent
    }

    background: Item {
        implicitWidth: 40
        implicitHeight: 40
        Rectangle {
            anchors.centerIn: parent
            // A circle; a pill when the button is made wider for a short text.
            width: Math.max(40, control.width)
            height: 40
            radius: control.cornerRadius
            color: control.tint
            opacity: !control.enabled ? 0 : control.pressed ? 0.12 : control.visualFocus ? 0.08
                                       : control.hovered ? 0.08 : 0
            FocusRing {
                visible: control.visualFocus
                radius: Math.min(width / 2, control.cornerRadius)
                gap: 0
            }
        }
    }
}
