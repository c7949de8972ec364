import QtQuick
import QtQuick.Templates as T
import TarvoltMesh.Kit

// The kit's drop-down: the text field's outlined box (radius 12) with its label above it and an
// arrow at the end; the list opens below it on a raised surface.
T.ComboBox {
    id: control

    property string label
    readonly property bool hasLabel: label !== ""

    implicitWidth: 280
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    topInset: hasLabel ? labelText.implicitHeight + 4 : 0
    leftPadding: 16
    rightPadding: 44
    topPadding: topInset + 12
    bottomPadding: 12
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    font.pixelSize: Theme.bodyLarge

    Accessible.role: Accessible.ComboBox
    Accessible.name: label !== "" ? label : displayText
    Accessible.description: displayText

    Text {
        id: labelText
        objectName: "fieldLabel"
        visible: control.hasLabel
        x: 4
        width: control.width - 8
        text: control.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: Theme.bodySmall
        font.weight: Font.Medium
        color: !control.enabled ? Theme.disabledContent
               : control.visualFocus || control.popup.visible ? Theme.primary : Theme.onSurfaceVariant
    }

    indicator: Icon {
        x: control.width - width - 12
        y: control.topInset + (control.height - control.topInset - height) / 2
        glyph: control.popup.visible ? "\ue5c7" : "\ue5c5"
        color: control.enabled ? Theme.onSurfaceVariant : Theme.disabledContent
    }

    contentItem: Text {
        objectName: "comboText"
        text: control.displayText
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: control.font
        color: control.enabled ? Theme.onSurface : Theme.disabledContent
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        implicitWidth: 120
        implicitHeight: 48
        radius: Theme.fieldRadius
        color: Qt.alpha(Theme.onSurface, !control.enabled ? 0 : control.pressed ? 0.08 : control.hovered ? 0.04 : 0)
        border.width: control.visualFocus || control.popup.visible ? 2 : 1
        border.color: !control.enabled ? Qt.alpha(Theme.onSurface, 0.12)
                      : control.visualFocus || control.popup.visible ? Theme.primary
                      : control.hovered ? Theme.onSurface : Theme.outline
    }

    delegate: T.ItemDelegate {
        id: item
        required property int index
        required property var model
        width: ListView.view ? ListView.view.width : implicitWidth
        implicitHeight: 44
        leftPadding: 16
        rightPadding: 16
        hoverEnabled: true
        highlighted: control.highlightedIndex === index
        text: control.textRole ? (Array.isArray(control.model) ? model.modelData[control.textRole] : model[control.textRole])
                               : model.modelData
        Accessible.role: Accessible.ListItem
        Accessible.name: text
        contentItem: Text {
            text: item.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: Theme.bodyLarge
            font.weight: control.currentIndex === item.index ? Font.DemiBold : Font.Normal
            color: Theme.onSurface
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            color: control.currentIndex === item.index ? Theme.secondaryContainer
                   : item.highlighted || item.hovered ? Qt.alpha(Theme.onSurface, 0.08) : "transparent"
        }
    }

    popup: T.Popup {
        y: control.height + 4
        width: control.width
        implicitHeight: Math.min(contentItem.implicitHeight + topPadding + bottomPadding, 320)
        topPadding: 6
        bottomPadding: 6
        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.delegateModel
            currentIndex: control.highlightedIndex
            highlightMoveDuration: 0
            boundsBehavior: Flickable.StopAtBounds
        }
        background: Rectangle {
            radius: 12
            color: Theme.surfaceContainer
            border.width: 1
            border.color: Theme.outlineVariant
        }
    }
}
