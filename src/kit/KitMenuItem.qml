import QtQuick
import QtQuick.Templates as T
import TarvoltMesh.Kit

// An entry of a KitMenu: an optional leading glyph (`icon.name`, an Icons constant), the text in
// normal case and, when checkable, a check mark at the end while checked. `danger` draws a
// destructive entry in the error colour. The state layer shows the highlight (the pointer's or
// the keyboard's) and the press.
T.MenuItem {
    id: control

    property bool danger: false
    readonly property bool hasIcon: icon.name !== ""
    readonly property color contentColor: !enabled ? Theme.disabledContent
                                          : danger ? Theme.error : Theme.onSurface

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    hoverEnabled: true
    leftPadding: 12
    rightPadding: checkable ? 12 + 24 + 12 : 16
    topPadding: 0
    bottomPadding: 0
    spacing: 12
    font.pixelSize: Theme.labelLarge
    font.weight: Font.Medium
    font.capitalization: Font.MixedCase

    Accessible.role: Accessible.MenuItem
    Accessible.name: text
    Accessible.checkable: checkable
    Accessible.checked: checked

    onHoveredChanged: if (!hovered && menu && typeof menu.clearStaleHighlight === "function") Qt.callLater(menu.clearStaleHighlight)

    indicator: Icon {
        objectName: "menuCheck"
        x: control.width - width - 12
        anchors.verticalCenter: parent.verticalCenter
        visible: control.checkable && control.checked
        glyph: "\ue5ca"
        size: 20
        color: control.contentColor
    }

    contentItem: Item {
        implicitWidth: (control.hasIcon ? 24 + control.spacing : 0) + label.implicitWidth
        implicitHeight: 48
        Icon {
            visible: control.hasIcon
            anchors.verticalCenter: parent.verticalCenter
            glyph: control.icon.name
            size: 24
            color: !control.enabled ? Theme.disabledContent
                   : control.danger ? Theme.error : Theme.onSurfaceVariant
        }
        Text {
            id: label
            objectName: "menuItemLabel"
            x: control.hasIcon ? 24 + control.spacing : 0
            width: parent.width - x
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: control.font
            color: control.contentColor
        }
    }

    background: Rectangle {
        objectName: "menuItemLayer"
        implicitWidth: 112
        implicitHeight: 48
        color: control.contentColor
        opacity: !control.enabled ? 0 : control.pressed ? 0.12 : control.highlighted ? 0.08 : 0
    }
}
