import QtQuick
import QtQuick.Templates as T
import TarvoltMesh.Kit

// The one button of the program: a pill with a label in normal case and an optional icon
// before it. `variant` picks the emphasis; FilledButton, TonalButton, OutlinedButton and
// TextButton fix it. States (hover, press, keyboard focus, disabled) come from the theme.
T.AbstractButton {
    id: control

    // "filled", "tonal", "outlined" or "text".
    property string variant: "filled"
    // Shown instead of the icon while something runs (e.g. sending).
    property bool busy: false
    // A destructive action: the error colour instead of the primary one.
    property bool danger: false

    readonly property bool hasIcon: icon.name !== "" || icon.source.toString() !== "" || busy
    readonly property color containerColor: {
        if (variant === "filled")
            return enabled ? (danger ? Theme.error : Theme.primary) : Qt.alpha(Theme.onSurface, 0.12)
        if (variant === "tonal")
            return enabled ? Theme.secondaryContainer : Qt.alpha(Theme.onSurface, 0.12)
        return "transparent"
    }
    readonly property color contentColor: {
        if (!enabled)
            return Theme.disabledContent
        if (variant === "filled")
            return danger ? Theme.onError : Theme.onPrimary
        if (variant === "tonal")
            return Theme.onSecondaryContainer
        return danger ? Theme.error : Theme.primary
    }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    leftPadding: variant === "text" ? 12 : (hasIcon ? 16 : 24)
    rightPadding: variant === "text" ? (hasIcon ? 16 : 12) : 24
    topPadding: 0
    bottomPadding: 0
    spacing: 8
    font.pixelSize: Theme.labelLarge
    font.weight: Font.Medium
    font.capitalization: Font.MixedCase
    icon.width: 18
    icon.height: 18

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (enabled) control.clicked()

    Keys.onReturnPressed: event => { if (enabled) control.clicked(); event.accepted = true }
    Keys.onEnterPressed: event => { if (enabled) control.clicked(); event.accepted = true }

    contentItem: Item {
        id: content
        readonly property real iconPart: control.hasIcon ? control.icon.width + control.spacing : 0
        readonly property real start: Math.max(0, (width - iconPart - label.width) / 2)
        implicitWidth: iconPart + label.implicitWidth
        implicitHeight: 40

        // Made only for a button that shows an icon (or runs): most buttons have none.
        Loader {
            active: control.hasIcon
            visible: active
            x: content.start
            width: control.icon.width
            height: control.icon.height
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: Item {
                Icon {
                    anchors.centerIn: parent
                    visible: !control.busy && control.icon.name !== ""
                    glyph: control.icon.name
                    size: control.icon.width
                    color: control.contentColor
                }
                Image {
                    anchors.fill: parent
                    visible: !control.busy && control.icon.name === "" && control.icon.source.toString() !== ""
                    source: control.icon.source
                    sourceSize.width: width
                    sourceSize.height: height
                    fillMode: Image.PreserveAspectFit
                }
                BusySpinner {
                    anchors.fill: parent
                    visible: control.busy
                    running: visible
                    color: control.contentColor
                }
            }
        }

        Text {
            id: label
            objectName: "buttonLabel"
            x: content.start + content.iconPart
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, content.width - content.iconPart)
            text: control.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: control.font
            color: control.contentColor
        }
    }

    background: Rectangle {
        implicitWidth: 48
        implicitHeight: 40
        radius: height / 2
        color: control.containerColor
        border.width: control.variant === "outlined" ? 1 : 0
        border.color: !control.enabled ? Qt.alpha(Theme.onSurface, 0.12) : control.danger ? Theme.error : Theme.outline

        // The state layer: hover, press and keyboard focus tint the pill with the label's colour.
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: control.contentColor
            opacity: !control.enabled ? 0 : control.pressed ? 0.12 : control.visualFocus ? 0.08
                                          : control.hovered ? 0.08 : 0
        }

        FocusRing {
            visible: control.visualFocus
            radius: parent.radius
        }
    }
}
