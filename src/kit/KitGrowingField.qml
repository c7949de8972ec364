import QtQuick
import QtQuick.Templates as T
import TarvoltMesh.Kit

// A text field that grows with its text: KitTextField's outlined box (radius 12) with its label
// above, its help or error line below and an optional icon button at the end, holding text that
// wraps (a long word such as a link anywhere) and takes `minimumLines` up to `maximumLines` lines;
// longer text scrolls inside the box, which keeps the cursor in sight. Tab leaves the field
// instead of typing a tab.
FocusScope {
    id: control

    property string label
    property string helperText
    property string errorText
    // A glyph of the icon font (an Icons constant); empty for none.
    property string trailingIconName
    property string trailingIconLabel
    // The editor's name for a screen reader when the field has no label; else the label, else
    // the placeholder.
    property string accessibleName
    property int minimumLines: 1
    property int maximumLines: 4
    property alias text: edit.text
    property alias placeholderText: edit.placeholderText
    property alias inputMethodHints: edit.inputMethodHints
    property alias font: edit.font
    readonly property alias editor: edit
    readonly property bool hasError: errorText !== ""
    readonly property bool hasLabel: label !== ""
    readonly property bool hasLine: helperText !== "" || hasError
    // How many lines the box shows, and whether the text is longer than that.
    readonly property int shownLines: Math.max(minimumLines, Math.min(maximumLines, edit.lineCount))
    readonly property bool scrolls: edit.lineCount > maximumLines
    // On: a paste key puts nothing into the text but asks `pasteRequested`, so that the owner of a
    // bounded text looks at the clipboard before any of it enters the field (and the middle
    // button's paste of the selection, which would go around that, is off).
    property bool ownPaste: false

    signal trailingClicked()
    signal pasteRequested()

    implicitWidth: 280
    implicitHeight: box.y + box.height + (hasLine ? lineText.implicitHeight + 4 : 0)
    activeFocusOnTab: false

    FontMetrics {
        id: metrics
        font: edit.font
    }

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
               : edit.activeFocus ? Theme.primary : Theme.onSurfaceVariant
    }

    Rectangle {
        id: box
        objectName: "fieldBox"
        y: control.hasLabel ? labelText.implicitHeight + 4 : 0
        width: control.width
        // A line as the editor sets it (its first line's height while it is empty); one line makes
        // the box as tall as a one-line field, each further line adds its height.
        readonly property real lineHeight: edit.lineCount > 0 ? edit.contentHeight / edit.lineCount : metrics.height
        height: control.shownLines * lineHeight + Math.max(24, 48 - lineHeight)
        radius: Theme.fieldRadius
        color: "transparent"
        border.width: edit.activeFocus || control.hasError ? 2 : 1
        border.color: !control.enabled ? Qt.alpha(Theme.onSurface, 0.12)
                      : control.hasError ? Theme.error
                      : edit.activeFocus ? Theme.primary
                      : hover.hovered ? Theme.onSurface : Theme.outline

        HoverHandler { id: hover }

        Flickable {
            id: flick
            objectName: "fieldFlick"
            x: 16
            y: (box.height - height) / 2
            width: box.width - x - (control.trailingIconName !== "" ? 48 : 16)
            height: control.shownLines * box.lineHeight
            contentWidth: width
            contentHeight: edit.implicitHeight
            clip: true
            interactive: control.scrolls
            boundsBehavior: Flickable.StopAtBounds
            // Text that got shorter, or a box that grew, leaves no empty lines at the end.
            onHeightChanged: returnToBounds()
            onContentHeightChanged: returnToBounds()

            T.TextArea {
                id: edit
                objectName: "fieldEditor"
                width: flick.width
                // The template sizes the editor by its first line only.
                implicitHeight: contentHeight
                padding: 0
                font.pixelSize: Theme.bodyLarge
                color: control.enabled ? Theme.onSurface : Theme.disabledContent
                selectionColor: Theme.primaryContainer
                selectedTextColor: Theme.onPrimaryContainer
                placeholderTextColor: Theme.placeholder
                wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                selectByMouse: true
                focus: true
                activeFocusOnTab: true
                KeyNavigation.priority: KeyNavigation.BeforeItem
                Keys.onTabPressed: event => { nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason); event.accepted = true }
                Keys.onBacktabPressed: event => { nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason); event.accepted = true }
                Keys.onPressed: event => {
                    if (control.ownPaste && event.matches(StandardKey.Paste)) {
                        event.accepted = true
                        control.pasteRequested()
                    }
                }
                // The selection's paste by the middle button is left out: it has no owner's check.
                MouseArea {
                    anchors.fill: parent
                    enabled: control.ownPaste
                    acceptedButtons: Qt.MiddleButton
                }
                // The cursor stays in the shown lines, once the box has its new size.
                onCursorRectangleChanged: Qt.callLater(showCursor)
                function showCursor() {
                    const r = cursorRectangle
                    if (r.y < flick.contentY)
                        flick.contentY = r.y
                    else if (r.y + r.height > flick.contentY + flick.height)
                        flick.contentY = r.y + r.height - flick.height
                }

                Accessible.role: Accessible.EditableText
                Accessible.name: control.accessibleName !== "" ? control.accessibleName
                                 : control.label !== "" ? control.label : placeholderText
                Accessible.description: control.hasError ? control.errorText : control.helperText
                Accessible.multiLine: true

                Text {
                    objectName: "fieldPlaceholder"
                    width: parent.width
                    visible: edit.length === 0 && edit.preeditText === "" && edit.placeholderText !== ""
                    text: edit.placeholderText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: edit.font
                    color: edit.placeholderTextColor
                }
            }
        }

        T.AbstractButton {
            id: trailing
            objectName: "fieldTrailing"
            visible: control.trailingIconName !== ""
            x: box.width - 4 - width
            // Beside the first line while the box is one line tall, then at its top.
            y: Math.min((box.height - height) / 2, 4)
            width: 40
            height: 40
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: control.trailingIconLabel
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

    KitText {
        id: lineText
        objectName: control.hasError ? "fieldError" : "fieldHelper"
        visible: control.hasLine
        x: 16
        y: box.y + box.height + 4
        width: control.width - 32
        text: control.hasError ? control.errorText : control.helperText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.bodySmall
        color: control.hasError ? Theme.error : Theme.onSurfaceVariant
    }
}
