import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import TarvoltMesh

// The settings screens' text field with the kit's members: a label, an error that turns it red
// and an icon button at its end (the kit's themed field once the shell offers it). The error and
// helper texts are drawn by the rows that use it.
TextField {
    id: field

    property string label
    property string helperText
    property string errorText
    property string trailingIconName
    property string trailingIconLabel
    signal trailingClicked()

    placeholderText: label
    selectByMouse: true
    rightPadding: trailingIconName !== "" ? 44 : leftPadding
    Material.accent: errorText !== "" ? Theme.error : Theme.primary
    Accessible.name: label

    ToolButton {
        visible: field.trailingIconName !== ""
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        width: 40
        height: 40
        focusPolicy: Qt.StrongFocus
        contentItem: Icon { glyph: field.trailingIconName; size: 20; color: Theme.onSurfaceVariant }
        Accessible.role: Accessible.Button
        Accessible.name: field.trailingIconLabel
        ToolTip.text: field.trailingIconLabel
        ToolTip.visible: hovered && field.trailingIconLabel !== ""
        onClicked: field.trailingClicked()
    }
}
