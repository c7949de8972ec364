import QtQuick
import QtQuick.Templates as T
import TarvoltMesh.Kit

// The kit's search bar: a filled pill with a magnifier at its start and, while it holds more than
// blanks (any text at all with `clearsBlanks`), a button at its end that empties it (reported by
// `cleared()` after the text is emptied).
T.TextField {
    id: control

    signal cleared()

    // Blanks alone search for nothing, so they offer nothing to clear...
    readonly property bool hasQuery: text.trim().length > 0
    // ...unless the screen offers to clear whatever the field holds.
    property bool clearsBlanks: false
    readonly property bool offersClear: clearsBlanks ? length > 0 : hasQuery

    implicitWidth: 280
    implicitHeight: 48
    leftPadding: 48
    rightPadding: offersClear ? 48 : 16
    verticalAlignment: TextInput.AlignVCenter
    font.pixelSize: Theme.bodyLarge
    color: Theme.onSurface
    selectionColor: Theme.primaryContainer
    selectedTextColor: Theme.onPrimaryContainer
    placeholderTextColor: Theme.placeholder
    selectByMouse: true
    hoverEnabled: true

    Accessible.role: Accessible.EditableText
    Accessible.name: placeholderText

    Keys.onEscapePressed: event => {
        if (length === 0) { event.accepted = false; return }
        clear()
        cleared()
    }

    Icon {
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        glyph: Icons.search
        size: 22
        color: Theme.onSurfaceVariant
    }

    Text {
        objectName: "fieldPlaceholder"
        x: control.leftPadding
        width: control.width - control.leftPadding - control.rightPadding
        height: control.height
        visible: control.length === 0 && control.preeditText === ""
        text: control.placeholderText
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: Text.AlignVCenter
    }

    IconButton {
        objectName: "clearSearch"
        visible: control.offersClear
        x: control.width - width - 4
        anchors.verticalCenter: parent.verticalCenter
        icon.name: Icons.close
        glyphSize: 20
        hint: "Очистить"
        onClicked: {
            control.clear()
            control.cleared()
            control.forceActiveFocus()
        }
    }

    background: Rectangle {
        implicitHeight: 48
        radius: height / 2
        color: Theme.surfaceContainerHigh
        border.width: control.activeFocus ? 2 : 0
        border.color: Theme.primary
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.onSurface
            opacity: control.hovered && !control.activeFocus ? 0.04 : 0
        }
    }
}
