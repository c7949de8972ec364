import QtQuick
import TarvoltMesh.Kit
import TarvoltMesh.Chat

// A message body: plain text, or, when it holds web links, rich text made only of escaped
// pieces whose links open their own address.
Text {
    id: body

    property string source
    // Whether the source holds a web link at all (the rich text is made only then).
    property bool links: true
    readonly property string html: links ? ChatUi.linkHtml(source, Theme.primary) : ""
    // Plain, it keeps its hyphenated words whole as every wrapped text of the kit does; a row
    // that has the text so already gives it.
    property string plain: Kit.wordsKeptWhole(source)

    text: html.length > 0 ? html : plain
    textFormat: html.length > 0 ? Text.RichText : Text.PlainText
    wrapMode: Text.Wrap
    onLinkActivated: function(link) {
        const address = ChatUi.linkAddress(source, parseInt(link))
        if (address.length > 0)
            Qt.openUrlExternally(address)
    }

    HoverHandler {
        cursorShape: body.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
