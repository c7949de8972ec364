import QtQuick
import QtQuick.Templates as T
import TarvoltMesh.Kit

// The kit's tooltip: a small opaque plate in the inverse surface colour (radius 4), above its
// parent and kept inside the window. Shown after `delay` while its parent is hovered; `text` is
// plain text.
T.ToolTip {
    id: control

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - 6

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)

    margins: 8
    topPadding: 4
    bottomPadding: 4
    leftPadding: 8
    rightPadding: 8
    delay: 600
    font.pixelSize: Theme.bodySmall
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 100 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 75 } }

    contentItem: KitText {
        objectName: "toolTipText"
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        wrapMode: Text.Wrap
        color: Theme.inverseOnSurface
    }

    background: Rectangle {
        objectName: "toolTipPlate"
        implicitHeight: 24
        radius: 4
        color: Theme.inverseSurface
    }
}
