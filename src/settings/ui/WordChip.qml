import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh
import TarvoltMesh.Settings

// One filter word as a removable chip; a "regex:" word carries a code mark before its text.
Rectangle {
    id: chip

    property string word
    property bool pattern: false
    signal remove()

    implicitWidth: row.implicitWidth + 20
    implicitHeight: 32
    radius: 8
    color: "transparent"
    border.width: 1
    border.color: Theme.outline

    RowLayout {
        id: row
        anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
        spacing: 6
        Icon {
            objectName: "patternMark"
            visible: chip.pattern
            glyph: SettingsGlyphs.code
            size: 16
            color: Theme.onSurfaceVariant
        }
        Label {
            text: chip.word
            textFormat: Text.PlainText
            font.pixelSize: Theme.labelLarge
            color: Theme.onSurface
        }
        ToolButton {
            id: removeButton
            objectName: "removeWord"
            implicitWidth: 24
            implicitHeight: 24
            padding: 0
            contentItem: Icon { glyph: SettingsGlyphs.close; size: 18; color: Theme.onSurfaceVariant }
            background: Rectangle {
                radius: 12
                color: removeButton.hovered || removeButton.visualFocus
                       ? Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.12) : "transparent"
            }
            Accessible.name: "Удалить «" + chip.word + "»"
            onClicked: chip.remove()
        }
    }
}
