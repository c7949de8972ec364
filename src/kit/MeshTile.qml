import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit

// One list row: leading element, title (with an optional element right after it), subtitle
// element or up to two lines of subtitle text, and at the end the trailing element, or a chevron
// when the row can be tapped. A disabled row greys its title, its subtitle and its icons as
// disabled controls are greyed, so the whole row reads as out of use.
Item {
    id: tile

    property string title
    property string subtitle
    property Component titleElement
    property Component subtitleElement
    property Component leading
    property Component trailing
    // Functions run on tap and on long press; null for none.
    property var tapAction: null
    property var longPressAction: null
    property bool selected: false
    // Rows whose whole text matters (a setting's name, an explanation) wrap their title between
    // words and show every line of their subtitle instead of cutting them.
    property bool wrapsText: false

    readonly property bool tappable: typeof tapAction === "function"
    readonly property bool showsChevron: !trailing && tappable

    width: parent ? parent.width : implicitWidth
    // A row that does something is a button for the keyboard and screen readers: Tab reaches it,
    // Enter and Space run it, the menu key (or Shift+F10) runs its long press.
    activeFocusOnTab: tappable
    Accessible.role: tappable ? Accessible.Button : Accessible.ListItem
    Accessible.name: title
    Accessible.description: subtitle
    Accessible.focusable: tappable
    Accessible.onPressAction: if (tile.tappable) tile.tapAction()
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            if (tile.tappable) {
                tile.tapAction()
                event.accepted = true
            }
        } else if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            if (typeof tile.longPressAction === "function") {
                tile.longPressAction()
                event.accepted = true
            }
        }
    }
    implicitWidth: 320
    implicitHeight: Math.max(56, row.implicitHeight + 16)

    Rectangle {
        anchors.fill: parent
        color: tile.selected ? Theme.secondaryContainer
             : tap.pressed ? Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.12)
             : hover.hovered && (tile.tapAction || tile.longPressAction)
               ? Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.08)
             : tile.activeFocus ? Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.12) : "transparent"
        // The keyboard focus: a ring inside the row (rows fill their card's width).
        Rectangle {
            anchors { fill: parent; margins: 2 }
            visible: tile.activeFocus
            radius: 8
            color: "transparent"
            border.width: 2
            border.color: Theme.primary
        }
    }

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 16; rightMargin: 16 }
        spacing: 16

        Loader {
            active: !!tile.leading
            visible: active
            opacity: tile.enabled ? 1 : 0.38
            sourceComponent: tile.leading
            Layout.alignment: Qt.AlignVCenter
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            // The title, cut with an ellipsis only when the row is too narrow (unless it wraps),
            // and right after it the title element.
            Item {
                id: titleRow
                Layout.fillWidth: true
                implicitHeight: Math.max(titleLabel.implicitHeight, titleLoader.active ? titleLoader.implicitHeight : 0)

                KitText {
                    id: titleLabel
                    objectName: "tileTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, titleRow.width - (titleLoader.active ? titleLoader.width + 4 : 0))
                    text: tile.title
                    textFormat: Text.PlainText
                    wrapMode: tile.wrapsText ? Text.WordWrap : Text.NoWrap
                    elide: Text.ElideRight
                    maximumLineCount: tile.wrapsText ? 4 : 1
                    font.pixelSize: Theme.bodyLarge
                    color: tile.selected ? Theme.onSecondaryContainer
                         : tile.enabled ? Theme.onSurface : Theme.disabledContent
                }
                Loader {
                    id: titleLoader
                    active: !!tile.titleElement
                    visible: active
                    x: titleLabel.width + 4
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: tile.titleElement
                }
            }

            Loader {
                active: !!tile.subtitleElement
                visible: active
                sourceComponent: tile.subtitleElement
                Layout.fillWidth: true
            }
            KitText {
                objectName: "tileSubtitle"
                visible: !tile.subtitleElement && tile.subtitle !== ""
                Layout.fillWidth: true
                text: tile.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: tile.wrapsText ? 12 : 2
                elide: Text.ElideRight
                font.pixelSize: Theme.bodyMedium
                color: tile.enabled ? Theme.onSurfaceVariant : Theme.disabledContent
            }
        }

        Loader {
            active: !!tile.trailing
            visible: active
            opacity: tile.enabled ? 1 : 0.38
            sourceComponent: tile.trailing
            Layout.alignment: Qt.AlignVCenter
        }
        Icon {
            objectName: "chevron"
            visible: tile.showsChevron
            glyph: Icons.chevronRight
            color: tile.enabled ? Theme.onSurfaceVariant : Theme.disabledContent
            Layout.alignment: Qt.AlignVCenter
        }
    }

    HoverHandler { id: hover }
    TapHandler {
        id: tap
        enabled: typeof tile.tapAction === "function" || typeof tile.longPressAction === "function"
        onTapped: if (typeof tile.tapAction === "function") tile.tapAction()
        onLongPressed: if (typeof tile.longPressAction === "function") tile.longPressAction()
    }
}
