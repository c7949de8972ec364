import QtQuick
import QtQuick.Templates as T
import TarvoltMesh.Kit

// The kit's switch: a 52 × 32 track with a knob inside it, the optional label at its left and,
// before the label, an optional icon (`glyph`). The track ends at the switch's right edge, where a
// field of the same card ends; `sideMargin` keeps label and track off the edges when the switch
// is a whole row of a card. Space and Enter toggle it.
T.Switch {
    id: control

    property string glyph
    property int sideMargin: 0
    readonly property color labelColor: enabled ? Theme.onSurface : Theme.disabledContent

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    padding: 4
    spacing: 16
    leftPadding: sideMargin
    rightPadding: indicator.width + (text !== "" ? spacing : 0) + sideMargin
    font.pixelSize: Theme.bodyLarge

    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onPressAction: if (enabled) { control.toggle(); control.toggled() }
    Accessible.onToggleAction: if (enabled) { control.toggle(); control.toggled() }

    Keys.onReturnPressed: event => { if (enabled) { control.toggle(); control.toggled() } event.accepted = true }
    Keys.onEnterPressed: event => { if (enabled) { control.toggle(); control.toggled() } event.accepted = true }

    indicator: Rectangle {
        objectName: "switchTrack"
        x: control.width - width - control.sideMargin
        y: (control.height - height) / 2
        implicitWidth: 52
        implicitHeight: 32
        radius: height / 2
        color: {
            if (!control.enabled)
                return control.checked ? Qt.alpha(Theme.onSurface, 0.12) : Qt.alpha(Theme.surfaceContainerHighest, 0.12)
            return control.checked ? Theme.primary : Theme.surfaceContainerHighest
        }
        border.width: control.checked ? 0 : 2
        border.color: control.enabled ? Theme.outline : Qt.alpha(Theme.onSurface, 0.12)
        Behavior on color { ColorAnimation { duration: 120 } }

        // Hover and press halo around the knob.
        Rectangle {
            width: 40
            height: 40
            radius: 20
            x: knob.x + knob.width / 2 - 20
            y: knob.y + knob.height / 2 - 20
            color: control.checked ? Theme.primary : Theme.onSurface
            opacity: !control.enabled ? 0 : control.pressed ? 0.12 : control.hovered ? 0.08 : 0
        }

        Rectangle {
            id: knob
            objectName: "switchKnob"
            readonly property real size: control.pressed ? 28 : control.checked ? 24 : 16
            width: size
            height: size
            radius: size / 2
            x: control.checked ? parent.width - 4 - size : (control.pressed ? 2 : 8)
            y: (parent.height - size) / 2
            color: {
                if (!control.enabled)
                    return control.checked ? Theme.surface : Qt.alpha(Theme.onSurface, 0.38)
                return control.checked ? Theme.onPrimary : Theme.outline
            }
            Behavior on x { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
            Behavior on width { NumberAnimation { duration: 120 } }
            Behavior on height { NumberAnimation { duration: 120 } }
        }

        FocusRing {
            visible: control.visualFocus
            radius: parent.radius
        }
    }

    contentItem: Item {
        implicitWidth: (control.glyph !== "" ? 24 + control.spacing : 0) + label.implicitWidth
        implicitHeight: Math.max(label.implicitHeight, control.glyph !== "" ? 24 : 0)
        Icon {
            visible: control.glyph !== ""
            anchors.verticalCenter: parent.verticalCenter
            glyph: control.glyph
            color: control.enabled ? Theme.onSurfaceVariant : Theme.disabledContent
        }
        KitText {
            id: label
            x: control.glyph !== "" ? 24 + control.spacing : 0
            width: parent.width - x
            height: parent.height
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            color: control.labelColor
            elide: Text.ElideRight
            wrapMode: Text.Wrap
            maximumLineCount: 2
            verticalAlignment: Text.AlignVCenter
        }
    }
}
