import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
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
        IconButton {
            id: removeButton
            objectName: "removeWord"
            implicitWidth: 24
            implicitHeight: 24
            icon.name: SettingsGlyphs.close
            glyphSize: 18
            hint: "Удалить «" + chip.word + "»"
            onClicked: chip.remove()
            // The kit's states in a circle that fits the chip.
            background: Item {
                implicitWidth: 24
                implicitHeight: 24
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: Theme.onSurface
                    opacity: removeButton.pressed || removeButton.visualFocus ? 0.12
                             : removeButton.hovered ? 0.08 : 0
                }
                FocusRing {
                    visible: removeButton.visualFocus
                    radius: width / 2
                    gap: 0
                }
            }
        }
    }
}
