import QtQuick
import QtQuick.Templates as T
import TarvoltMesh.Kit

// The kit's multi-line field: KitTextField's outlined box (radius 12) with its label above and its
// help or error line below, growing with its text from `minimumLines` lines. The text wraps at
// words; Tab leaves the field instead of typing a tab.
T.TextArea {
    id: control

    property string label
    property string helperText
    property string errorText
    property int minimumLines: 3
    readonly property bool hasError: errorText !== ""
    readonly property bool hasLabel: label !== ""
    readonly property bool hasLine: helperText !== "" || hasError

    implicitWidth: 280
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding,
                             minimumLines * fontMetrics.height + topPadding + bottomPadding)

    topInset: hasLabel ? labelText.implicitHeight + 4 : 0
    bottomInset: hasLine ? lineText.implicitHeight + 4 : 0
    leftPadding: 16
    rightPadding: 16
    topPadding: topInset + 12
    bottomPadding: bottomInset + 12
    font.pixelSize: Theme.bodyLarge
    color: enabled ? Theme.onSurface : Theme.disabledContent
    selectionColor: Theme.primaryContainer
    selectedTextColor: Theme.onPrimaryContainer
    placeholderTextColor: Theme.placeholder
    wrapMode: TextEdit.Wrap
    selectByMouse: true
    hoverEnabled: true
    activeFocusOnTab: true
    KeyNavigation.priority: KeyNavigation.BeforeItem
    Keys.onTabPressed: event => { nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason); event.accepted = true }
    Keys.onBacktabPressed: event => { nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason); event.accepted = true }

    Accessible.role: Accessible.EditableText
    Accessible.name: label !== "" ? label : placeholderText
    Accessible.description: hasError ? errorText : helperText
    Accessible.multiLine: true

    FontMetrics {
        id: fontMetrics
        font: control.font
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
               : control.activeFocus ? Theme.primary : Theme.onSurfaceVariant
    }

    KitText {
        objectName: "fieldPlaceholder"
        x: control.leftPadding
        y: control.topPadding
        width: control.width - control.leftPadding - control.rightPadding
        visible: control.length === 0 && control.preeditText === "" && control.placeholderText !== ""
        text: control.placeholderText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: control.font
        color: control.placeholderTextColor
    }

    KitText {
        id: lineText
        objectName: control.hasError ? "fieldError" : "fieldHelper"
        visible: control.hasLine
        x: 16
        y: control.height - implicitHeight
        width: control.width - 32
        text: control.hasError ? control.errorText : control.helperText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.bodySmall
        color: control.hasError ? Theme.error : Theme.onSurfaceVariant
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
