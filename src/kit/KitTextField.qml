import QtQuick
import QtQuick.Templates as T
import TarvoltMesh.Kit

// The kit's text field: an outlined box with corner radius 12, its label above it and a line
// below it for help or, when `errorText` is set, the error (then the outline turns red). A disabled
// field greys its help with its label and text; an error stays red.
// An optional icon button at the end (`trailingIconName`) reports `trailingClicked()`; an optional
// unit (`suffix`) stands after the text inside the box, so that the box ends where other fields do.
T.TextField {
    id: control

    property string label
    property string helperText
    property string errorText
    // A glyph of the icon font (an Icons constant) or a ligature name; empty for none.
    property string trailingIconName
    property string trailingIconLabel
    property string suffix
    // What the unit takes at the box's end, with its gap to the text.
    readonly property real suffixWidth: suffix !== "" ? Math.ceil(suffixText.implicitWidth) + 8 : 0
    readonly property bool hasError: errorText !== ""
    readonly property bool hasLabel: label !== ""
    readonly property bool hasLine: helperText !== "" || hasError
    readonly property color accentColor: hasError ? Theme.error : Theme.primary

    signal trailingClicked()

    implicitWidth: 280
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)

    topInset: hasLabel ? labelText.implicitHeight + 4 : 0
    bottomInset: hasLine && lineText.item ? lineText.item.implicitHeight + 4 : 0
    leftPadding: 16
    rightPadding: (trailingIconName !== "" ? 48 : 16) + suffixWidth
    topPadding: topInset + 12
    bottomPadding: bottomInset + 12
    verticalAlignment: TextInput.AlignVCenter
    font.pixelSize: Theme.bodyLarge
    color: enabled ? Theme.onSurface : Theme.disabledContent
    selectionColor: Theme.primaryContainer
    selectedTextColor: Theme.onPrimaryContainer
    placeholderTextColor: Theme.placeholder
    selectByMouse: true
    hoverEnabled: true

    Accessible.role: Accessible.EditableText
    Accessible.name: label !== "" ? label : placeholderText
    Accessible.description: hasError ? errorText : helperText
    // A hidden text keeps its name for screen readers. Qt marks the attached object of a password
    // field (when the echo mode changes and when accessibility comes on), and a marked object
    // reports no name at all; the item itself still reports the password state from its echo mode,
    // so the field stays a password text, whose value screen readers get as its mask only
    // (HiddenTextAccessible).
    Accessible.onPasswordEditChanged: if (Accessible.passwordEdit) Qt.callLater(control._keepAccessibleName)
    function _keepAccessibleName() { Accessible.passwordEdit = false }

    Text {
        id: labelText
        objectName: "fieldLabel"
        visible: control.hasLabel
        x: 4
        y: 0
        width: control.width - 8
        text: control.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: Theme.bodySmall
        font.weight: Font.Medium
        color: !control.enabled ? Theme.disabledContent
               : control.hasError ? Theme.error
               : control.activeFocus ? Theme.primary : Theme.onSurfaceVariant
    }

    Text {
        objectName: "fieldPlaceholder"
        x: control.leftPadding
        y: control.topPadding
        width: control.width - control.leftPadding - control.rightPadding
        height: control.height - control.topPadding - control.bottomPadding
        visible: control.length === 0 && control.preeditText === "" && control.placeholderText !== ""
        text: control.placeholderText
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: Text.AlignVCenter
    }

    Text {
        id: suffixText
        objectName: "fieldSuffix"
        visible: control.suffix !== ""
        x: control.width - control.rightPadding + control.suffixWidth - implicitWidth
        y: control.topPadding
        height: control.height - control.topPadding - control.bottomPadding
        text: control.suffix
        textFormat: Text.PlainText
        font.pixelSize: Theme.bodyMedium
        color: control.enabled ? Theme.onSurfaceVariant : Theme.disabledContent
        verticalAlignment: Text.AlignVCenter
    }

    // The help or error line, made the first time there is one and kept from then on: most
    // fields never have one.
    Loader {
        id: lineText
        property bool made: false
        active: control.hasLine || made
        onLoaded: made = true
        visible: control.hasLine
        x: 16
        width: control.width - 32
        sourceComponent: KitText {
            objectName: control.hasError ? "fieldError" : "fieldHelper"
            y: control.height - implicitHeight
            text: control.hasError ? control.errorText : control.helperText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.bodySmall
            color: control.hasError ? Theme.error : control.enabled ? Theme.onSurfaceVariant : Theme.disabledContent
        }
    }

    // The trailing icon button, made only for a field that has one.
    Loader {
        active: control.trailingIconName !== ""
        visible: active
        x: control.width - 4 - 40
        y: control.topInset + (control.height - control.topInset - control.bottomInset - 40) / 2
        sourceComponent: T.AbstractButton {
            id: trailing
            objectName: "fieldTrailing"
            width: 40
            height: 40
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: control.trailingIconLabel
            // Pressed by a screen reader it does what a click does ("Показать" shows the text).
            Accessible.onPressAction: if (enabled) control.trailingClicked()
            // Its label is its tooltip too.
            Loader {
                active: control.trailingIconLabel !== "" && trailing.hovered
                sourceComponent: KitToolTip {
                    objectName: "fieldTrailingTip"
                    parent: trailing
                    text: control.trailingIconLabel
                    visible: true
                }
            }
            contentItem: Icon {
                glyph: control.trailingIconName
                color: control.hasError ? Theme.error : Theme.onSurfaceVariant
            }
            background: Rectangle {
                radius: 20
                color: Qt.alpha(Theme.onSurfaceVariant, trailing.pressed ? 0.12 : trailing.hovered || trailing.visualFocus ? 0.08 : 0)
                FocusRing { visible: trailing.visualFocus; radius: parent.radius; gap: 0 }
            }
            onClicked: control.trailingClicked()
        }
    }

    background: Rectangle {
        implicitWidth: 120
        implicitHeight: 48
        radius: Theme.fieldRadius
        color: "transparent"
        border.width: control.activeFocus || control.hasError ? 2 : 1
        border.color: !control.enabled ? Qt.alpha(Theme.onSurface, 0.12)
                      : control.hasError ? Theme.error
                      : control.activeFocus ? Theme.primary
                      : control.hovered ? Theme.onSurface : Theme.outline
    }
}
