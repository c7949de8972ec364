import QtQuick
import TarvoltMesh.Kit

// The rare parts above a message's text: the quote of the answered message, the word filter's mark
// and the folded body of an ignored node's message.
Column {
    id: heads

    property bool quoted: false
    property string quoteText
    property bool filtered: false
    property bool bodyShown: true
    // The widths the quote and the folded body ask of the bubble.
    readonly property real quoteWanted: quoted ? quoteBlock.wanted : 0
    readonly property real hiddenWidth: bodyShown ? 0 : hiddenBody.implicitWidth
    readonly property Item quoteItem: quoteBlock
    readonly property Item hiddenItem: hiddenBody

    spacing: 2
    Item {
        id: quoteBlock
        objectName: "bubbleQuote"
        visible: heads.quoted
        width: parent.width
        // The width the quote asks of the bubble.
        readonly property real wanted: Math.min(quoteMetrics.advanceWidth(heads.quoteText) + 12, 400)
        height: Math.max(1, quoteLabel.lineCount) * quoteMetrics.height + 4
        FontMetrics {
            id: quoteMetrics
            font.pixelSize: Theme.bodySmall
        }
        Rectangle {
            width: 3
            height: parent.height
            radius: 1.5
            color: Theme.primary
        }
        KitText {
            id: quoteLabel
            x: 9
            y: 2
            width: parent.width - 9
            text: heads.quoteText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: Theme.bodySmall
            color: Theme.onSurfaceVariant
        }
    }
    Text {
        objectName: "filteredLabel"
        visible: heads.filtered
        text: "Отфильтрованные"
        font.pixelSize: Theme.labelSmall
        color: Theme.onSurfaceVariant
    }
    KitText {
        id: hiddenBody
        objectName: "hiddenBody"
        visible: !heads.bodyShown
        width: parent.width
        wrapMode: Text.Wrap
        text: "Сообщение от игнорируемой ноды — показать"
        font.pixelSize: Theme.bodySmall
        font.italic: true
        color: Theme.onSurfaceVariant
    }
}
