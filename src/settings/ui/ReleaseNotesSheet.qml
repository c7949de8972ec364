import QtQuick
import TarvoltMesh.Kit
import TarvoltMesh.Settings

// The release notes in a bottom sheet over the whole window: the version, the notes' headings,
// bullets and paragraphs, and "Скачать" at the end. As tall as the notes, opening at 60 % of the
// window's height at most; pulling its handle up grows a longer one up to 90 %, pulling it down
// closes it.
KitSheet {
    id: sheet

    property string version
    property var notes
    signal download()

    openRatio: 0.6
    maxHeightRatio: 0.9
    contentPadding: 24

    KitText {
        objectName: "notesVersion"
        width: parent.width
        text: "Версия " + sheet.version
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.titleLarge
        color: Theme.onSurface
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    Column {
        objectName: "notesList"
        width: parent.width
        spacing: 0
        Repeater {
            model: sheet.notes
            // A bullet's lines stand beside its mark.
            delegate: Item {
                id: block
                required property string kind
                required property string text
                readonly property bool heading: kind === "heading"
                readonly property bool bullet: kind === "bullet"
                width: parent.width
                height: body.implicitHeight + (heading ? 16 : 8)
                Text {
                    visible: block.bullet
                    x: 8
                    y: body.y
                    text: "•"
                    font: body.font
                    color: Theme.onSurface
                    Accessible.ignored: true
                }
                KitText {
                    id: body
                    x: block.bullet ? 24 : 0
                    y: block.heading ? 16 : 8
                    width: block.width - x
                    text: block.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: block.heading ? Theme.titleMedium : Theme.bodyMedium
                    font.weight: block.heading ? Font.Medium : Font.Normal
                    color: Theme.onSurface
                    Accessible.role: block.heading ? Accessible.Heading : Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }

    Item {
        width: parent.width
        height: download.implicitHeight + 8
        FilledButton {
            id: download
            objectName: "notesDownload"
            anchors { right: parent.right; bottom: parent.bottom }
            text: "Скачать"
            onClicked: sheet.download()
        }
    }
}
