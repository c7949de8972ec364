import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit

// A card of rows: an optional title above it in capitals, the rows separated by dividers
// indented by 16 pixels, an optional footer below it.
Column {
    id: card

    property string title
    property string footer
    default property alias rows: body.data

    spacing: 8

    Label {
        visible: card.title !== ""
        leftPadding: 16
        text: card.title.toUpperCase()
        Accessible.role: Accessible.Heading
        Accessible.name: card.title
        textFormat: Text.PlainText
        font.pixelSize: Theme.labelMedium
        font.weight: Font.Medium
        color: Theme.onSurfaceVariant
    }

    Rectangle {
        width: card.width
        height: body.implicitHeight
        radius: Theme.cardRadius
        color: Theme.surfaceContainerLow
        clip: true

        Column {
            id: body
            width: parent.width
            // The rows that show: a Repeater among them takes no room and gets no divider.
            readonly property var rows: {
                implicitHeight
                const shown = []
                for (let i = 0; i < visibleChildren.length; ++i)
                    if (visibleChildren[i].height > 0)
                        shown.push(visibleChildren[i])
                return shown
            }
        }

        Repeater {
            model: body.rows.length > 1 ? body.rows.length - 1 : 0
            Rectangle {
                required property int index
                x: 16
                y: body.rows[index + 1] ? body.rows[index + 1].y : 0
                width: parent.width - 16
                height: 1
                color: Theme.outlineVariant
            }
        }
    }

    // Made only for a card that has a footer.
    Loader {
        active: card.footer !== ""
        visible: active
        width: card.width
        sourceComponent: KitText {
            leftPadding: 16
            rightPadding: 16
            wrapMode: Text.Wrap
            text: card.footer
            textFormat: Text.PlainText
            font.pixelSize: Theme.bodySmall
            color: Theme.onSurfaceVariant
        }
    }
}
