import QtQuick
import TarvoltMesh.Kit
import TarvoltMesh.Chat

// A message body: plain text, or, when it holds web links, rich text made only of escaped
// pieces whose links open their own address.
Text {
    id: body

    // The body and its rich text are kept in C++ (see LinkBody): a string property declared here
    // would be copied onto the script's heap at every message.
    property alias source: linkBody.source
    // Whether the source holds a web link at all (the rich text is made only then).
    property alias links: linkBody.links
    readonly property alias html: linkBody.html
    // Without a link the user gives the text itself, as the model prepared it (its hyphenated
    // words kept whole as every wrapped text of the kit keeps them).
    text: html
    textFormat: html.length > 0 ? Text.RichText : Text.PlainText
    wrapMode: Text.Wrap
    onLinkActivated: function(link) {
        const address = ChatUi.linkAddress(source, parseInt(link))
        if (address.length > 0)
            Qt.openUrlExternally(address)
    }

    LinkBody {
        id: linkBody
        linkColor: Theme.primary
    }

    HoverHandler {
        cursorShape: body.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
