import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Chat

// One message of the list: the day chip and the unread divider above it when they stand there,
// then its bubble (author, quote, text, pictures, reactions, footer) and the sender's avatar.
// Everything it draws comes with the row from the model, decided in C++; the model tells the row
// when any of it changes. Kept for reuse and given another message, the row takes care of
// itself (FeedRow).
FeedRow {
    id: row

    required property int index
    // Everything the row draws (see BubbleRow): one value, so that a row given another message
    // runs each of its bindings once. The row's own properties follow it (FeedRow): its fields,
    // its facts, their spacing, colour, author and avatar.
    required message
    // What the list's conversation decides for every row: read again only when it changes, not
    // as a row takes another message.
    readonly property bool inConversation: !!view?.conversation

    // The list the row is drawn in (MessageList). Null for a row that outlives its list (let go
    // as the list goes, it is deleted a moment later, and a change may still reach its
    // bindings): what the row reads of the list is read null-safe.
    readonly property ListView view: ListView.view
    readonly property bool bodyShown: !collapsed || revealed
    // The list's divider row, read from the list only when it moves: a row taking another
    // message compares its index alone.
    readonly property int dividerRow: view?.dividerRow ?? -1
    readonly property bool firstUnread: index === dividerRow
    readonly property real dayHeight: row.startsDay && above.item ? (above.item as MessageHeading).dayHeight : 0
    readonly property real dividerHeight: firstUnread ? 32 : 0
    bubbleY: bubble.y
    tracker: swipe
    column: content

    width: view?.width ?? 0
    height: bubble.height + spacingAbove + spacingBelow + dayHeight + dividerHeight

    // The fill of a bubble colour by its name (as the facts read by name give it).
    function fill(name) {
        if (!view)
            return "transparent"
        const at = view.fillNames.indexOf(name)
        return view.fills[at >= 0 ? at : view.fills.length - 1]
    }
    // Tapping the quote scrolls to the answered message, when it is loaded.
    function quoteTap() {
        if (row.message.quote.shown && row.message.quote.loaded)
            view?.jumpTo(row.message.quote.replyId)
    }

    // The day chip and the divider are made only for the rows that carry them.
    Loader {
        id: above
        active: row.startsDay || row.firstUnread
        // An empty loader is left out of the scene, as the row's other rare parts are.
        visible: active
        width: parent.width
        sourceComponent: MessageHeading {
            dayText: row.message.dayLabel
            showDay: row.startsDay
            showDivider: row.firstUnread
            dividerHeight: row.dividerHeight
            dayFont: row.view?.dayFont ?? Qt.application.font
            dividerFont: row.view?.dividerFont ?? Qt.application.font
        }
    }

    // The previews of the body's picture links.
    readonly property var imageAddresses: links && ChatMedia.showImages && visible && !collapsed
                                          ? ChatMedia.previews(message.body) : view?.noAddresses ?? []

    // The width the rare parts ask of the bubble (the folded body's, the quote's, the thumbnails'
    // and the chips'); read again as they come, go or change, not as the row takes another message.
    readonly property real partsWidth: Math.max(heads.item ? heads.item.hiddenWidth : 0,
                                                heads.item ? heads.item.quoteWanted : 0,
                                                tail.item ? tail.item.wantedWidth : 0)

    Rectangle {
        id: bubble
        objectName: "bubble"
        readonly property real lead: row.facts.avatarColumn ? 36 + 8 : 0
        x: (row.outgoing ? row.width - width - 12 : 12 + lead) - swipe.offset
        width: Math.min(Math.min(row.width - 24 - lead, 520),
                        Math.max(Math.max(author.shown ? author.implicitWidth : 0.0, row.bodyShown ? row.bodyWidth : 0.0),
                                 Math.max(meta.implicitWidth, row.partsWidth)) + 24)
        y: row.dayHeight + row.dividerHeight + row.spacingAbove
        height: content.implicitHeight + 16
        radius: 16
        color: row.view?.fills[row.colour] ?? "transparent"
        // A screen reader reads the message as one item: its sender and text, then its time and
        // delivery.
        Accessible.role: Accessible.ListItem
        Accessible.name: (row.inConversation ? row.message.author + ": " : "")
                         + (row.bodyShown ? row.message.body : "Сообщение от игнорируемой ноды")
        Accessible.description: row.facts.spoken
        // Not while the row takes another message: that colour is there at once.
        Behavior on color {
            enabled: !row.taking
            ColorAnimation { duration: 250 }
        }

        // Corners that touch a neighbour of the group are squared to 4 px (only one side of a
        // bubble ever is).
        BubbleCorner {
            leftRadius: row.facts.radiusTopLeft
            rightRadius: row.facts.radiusTopRight
            color: bubble.color
        }
        BubbleCorner {
            leftRadius: row.facts.radiusBottomLeft
            rightRadius: row.facts.radiusBottomRight
            y: bubble.height - 16
            color: bubble.color
        }

        Column {
            id: content
            x: 12
            y: 8
            width: bubble.width - 24
            spacing: 2

            // The sender's name over the first bubble of an incoming group, in every chat; always
            // there, so that a row given another message only changes its text.
            Text {
                id: author
                objectName: "bubbleAuthor"
                readonly property bool shown: row.showAuthor
                visible: shown
                text: shown ? row.message.author : ""
                textFormat: Text.PlainText
                font.pixelSize: Theme.labelMedium
                font.weight: Font.Medium
                color: Theme.primary
                elide: Text.ElideRight
                width: Math.min(implicitWidth, content.width)
            }
            // The rare parts above the text, made only for the rows that have one: the quote, the
            // word filter's mark and the folded body of an ignored node's message.
            Loader {
                id: heads
                active: row.quoted || row.filtered || !row.bodyShown
                visible: active
                width: content.width
                sourceComponent: MessageHeads {
                    quoted: row.quoted
                    quoteText: row.message.quote.text
                    filtered: row.filtered
                    bodyShown: row.bodyShown
                }
            }
            LinkText {
                id: text
                visible: row.bodyShown
                objectName: "bubbleText"
                source: row.message.body
                links: row.links
                // The plain body as the model keeps it, straight into the text.
                text: html.length > 0 ? html : row.message.plainBody
                width: content.width
                // A plain text that fits is laid out unwrapped: it lines up the same, and a row
                // given another message lays it out once instead of again at the bubble's new width.
                // Told by the body's measured width, not the text's own, which the wrapping changes.
                wrapMode: row.links || row.bodyWidth > width ? Text.Wrap : Text.NoWrap
                font.pixelSize: Theme.bodyLarge
                color: row.outgoing ? Theme.onPrimaryContainer : Theme.onSurface
            }
            // The rare parts below the text: the previews of its pictures and the reaction chips.
            Loader {
                id: tail
                active: row.reactionCount > 0 || row.imageAddresses.length > 0
                visible: active
                width: content.width
                sourceComponent: MessageTail {
                    gapAbove: content.spacing
                    addresses: row.imageAddresses
                    reactions: row.message.reactions
                    outgoing: row.outgoing
                    onOpenImage: function(address) { row.view?.showImage(address) }
                    onReactionTapped: function(emoji) { row.view?.showReactions(row.packetId, emoji) }
                }
            }
            // The footer: its marks, the time and the delivery, with the hint of the mark under
            // the pointer.
            MessageFooter {
                id: meta
                width: content.width
                bubble: row.facts
                // The fill the bubble turns to (not the colour passing while it fades).
                background: row.view?.fills[row.colour] ?? "transparent"
            }
        }
    }

    // Beside the newest bubble of a group.
    GroupAvatar {
        id: avatar
        shown: row.showAvatar
        node: row.fromNum
        // Read only for a row that shows it ("" elsewhere): other rows write no name.
        name: row.showAvatar ? row.message.avatarName : ""
        x: 12 - swipe.offset
        y: bubble.y + bubble.height - 36
    }

    // Swipe to reply: the bubble follows a leftward drag; let go far enough, it answers.
    SwipeTracker { id: swipe }
    // Kept for reuse while the bubble moved: the spring lets it go.
    onPooledMoving: row.view?.spring.hold(swipe)
    function reply() {
        if (view?.conversation?.canWrite)
            view.conversation.replyTo(packetId, fromNum, message.body)
    }

    // Made while the bubble is dragged.
    Loader {
        active: swipe.offset > 0
        visible: active
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: bubble.verticalCenter
        width: 32
        height: 32
        sourceComponent: SwipeReplyIcon {
            opacity: swipe.iconOpacity
            scale: swipe.iconScale
        }
    }

    // Presses on the bubble: its menu, the swipe to reply and the taps on its parts.
    BubbleArea {
        x: bubble.x
        y: bubble.y
        width: bubble.width
        height: bubble.height
        enabled: row.inConversation
        swipe: swipe
        spring: row.view?.spring ?? null
        canWrite: row.inConversation && row.view.conversation.canWrite
        heads: heads
        tail: tail
        bodyText: text
        footer: meta
        bodyShown: row.bodyShown
        quoted: row.quoted
        onMenu: row.view?.openMenu(row.packetId)
        onReveal: row.revealed = true
        onRelayMap: ChatMedia.openRelayMap(row.facts.mirrorId)
        onQuoteTapped: row.quoteTap()
        onReply: row.reply()
    }
}
