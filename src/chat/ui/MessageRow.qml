import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Chat

// One message of the list: the day chip and the unread divider above it when they stand there,
// then its bubble (author, quote, text, pictures, reactions, footer) and the sender's avatar.
// Everything it draws comes with the row from the model, decided in C++; the model tells the row
// when any of it changes.
Item {
    id: row

    required property int index
    // Everything the row draws (see BubbleRow): one value, so that a row given another message
    // runs each of its bindings once.
    required property bubbleRow message
    readonly property real packetId: message.packetId
    readonly property real fromNum: message.fromNum
    readonly property bool outgoing: message.outgoing
    readonly property bubbleFacts facts: message.facts
    // Shown though the word filter matched it; from an ignored node, drawn folded.
    readonly property bool filtered: message.filtered
    readonly property bool collapsed: message.collapsed
    // Read by the bindings that run again as the row is laid out: kept as plain values, so that
    // those runs do not read the whole row again.
    readonly property int spacingAbove: facts.spacingAbove
    readonly property int spacingBelow: facts.spacingBelow
    readonly property real bodyWidth: message.bodyWidth
    readonly property bool quoted: message.quote.shown
    readonly property bool startsDay: message.startsDay
    readonly property bool links: message.links
    readonly property int colour: facts.fill
    readonly property bool showAuthor: facts.showAuthor
    readonly property bool showAvatar: facts.showAvatar
    readonly property int reactionCount: message.reactionCount
    // What the list's conversation decides for every row: read again only when it changes, not
    // as a row takes another message.
    readonly property bool inConversation: !!list.conversation
    readonly property bool showsAuthors: inConversation && !list.conversation.direct

    // The list the row is drawn in (MessageList).
    readonly property ListView list: ListView.view
    // A folded message opened by a tap; lasts while the row shows this message.
    property bool revealed: false
    // Kept for reuse and not yet given its next message.
    property bool taking: false
    readonly property bool bodyShown: !collapsed || revealed
    readonly property bool firstUnread: index === list.dividerRow
    readonly property real dayHeight: row.startsDay && above.item ? above.item.dayHeight : 0
    readonly property real dividerHeight: firstUnread ? 32 : 0
    // Where the bubble starts in the row.
    readonly property real bubbleY: bubble.y

    width: list.width
    height: bubble.height + spacingAbove + spacingBelow + dayHeight + dividerHeight

    // The fill of a bubble colour by its name (as the facts read by name give it).
    function fill(name) {
        const at = list.fillNames.indexOf(name)
        return list.fills[at >= 0 ? at : list.fills.length - 1]
    }
    // Tapping the quote scrolls to the answered message, when it is loaded.
    function quoteTap() {
        if (row.message.quote.shown && row.message.quote.loaded)
            list.jumpTo(row.message.quote.replyId)
    }

    // The day chip and the divider are made only for the rows that carry them.
    Loader {
        id: above
        active: row.startsDay || row.firstUnread
        width: parent.width
        sourceComponent: Item {
            // The height the day chip takes with the space around it (0 without one).
            readonly property real dayHeight: row.startsDay ? dayChip.height + 16 : 0
            Rectangle {
                id: dayChip
                objectName: "dayChip"
                visible: row.startsDay
                anchors.horizontalCenter: parent.horizontalCenter
                y: 8
                width: dayText.implicitWidth + 24
                height: dayText.implicitHeight + 8
                radius: height / 2
                color: Theme.surfaceContainerHighest
                Text {
                    id: dayText
                    anchors.centerIn: parent
                    text: row.message.dayLabel
                    textFormat: Text.PlainText
                    font: row.list.dayFont
                    color: Theme.onSurfaceVariant
                }
            }
            Item {
                objectName: "unreadDivider"
                visible: row.firstUnread
                y: parent.dayHeight
                width: parent.width
                height: row.dividerHeight
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 12
                    width: parent.width - 24
                    height: 1
                    color: Theme.primary
                    opacity: 0.5
                }
                // The label on the page's background, 8 px of it on either side.
                Rectangle {
                    anchors.centerIn: parent
                    width: dividerText.implicitWidth + 16
                    height: dividerText.implicitHeight
                    color: Theme.background
                    Text {
                        id: dividerText
                        x: 8
                        text: "Новые сообщения"
                        font: row.list.dividerFont
                        color: Theme.primary
                    }
                }
            }
        }
    }

    // The previews of the body's picture links.
    readonly property var imageAddresses: links && ChatMedia.showImages && visible && !collapsed
                                          ? ChatMedia.previews(message.body) : list.noAddresses

    Rectangle {
        id: bubble
        objectName: "bubble"
        readonly property real lead: row.facts.avatarColumn ? 36 + 8 : 0
        x: (row.outgoing ? row.width - width - 12 : 12 + lead) - swipe.offset
        width: Math.min(Math.min(row.width - 24 - lead, 520),
                        Math.max(author.shown ? author.implicitWidth : 0,
                                 row.bodyShown ? row.bodyWidth : heads.item ? heads.item.hiddenWidth : 0,
                                 meta.implicitWidth, heads.item ? heads.item.quoteWanted : 0,
                                 tail.item ? tail.item.images.wantedWidth : 0,
                                 tail.item ? tail.item.chips.wantedWidth : 0) + 24)
        y: row.dayHeight + row.dividerHeight + row.spacingAbove
        height: content.implicitHeight + 16
        radius: 16
        color: row.list.fills[row.colour]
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
        Rectangle {
            readonly property int r: Math.min(row.facts.radiusTopLeft, row.facts.radiusTopRight)
            visible: r < 16
            width: 16
            height: 16
            radius: visible ? r : 0
            x: row.facts.radiusTopLeft < 16 ? 0 : bubble.width - 16
            color: bubble.color
        }
        Rectangle {
            readonly property int r: Math.min(row.facts.radiusBottomLeft, row.facts.radiusBottomRight)
            visible: r < 16
            width: 16
            height: 16
            radius: visible ? r : 0
            x: row.facts.radiusBottomLeft < 16 ? 0 : bubble.width - 16
            y: bubble.height - 16
            color: bubble.color
        }

        Column {
            id: content
            x: 12
            y: 8
            width: bubble.width - 24
            spacing: 2

            // The sender's name over the first bubble of a group (not in a direct chat); always
            // there, so that a row given another message only changes its text.
            Text {
                id: author
                readonly property bool shown: row.showAuthor && row.showsAuthors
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
                sourceComponent: Column {
                    // The widths the quote and the folded body ask of the bubble.
                    readonly property real quoteWanted: row.quoted ? quoteBlock.wanted : 0
                    readonly property real hiddenWidth: row.bodyShown ? 0 : hiddenBody.implicitWidth
                    readonly property Item quoteItem: quoteBlock
                    readonly property Item hiddenItem: hiddenBody
                    spacing: 2
                    Item {
                        id: quoteBlock
                        objectName: "bubbleQuote"
                        visible: row.quoted
                        width: parent.width
                        // The width the quote asks of the bubble.
                        readonly property real wanted: Math.min(quoteMetrics.advanceWidth(row.message.quote.text) + 12, 400)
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
                            text: row.message.quote.text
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
                        visible: row.filtered
                        text: "Отфильтрованные"
                        font.pixelSize: Theme.labelSmall
                        color: Theme.onSurfaceVariant
                    }
                    KitText {
                        id: hiddenBody
                        objectName: "hiddenBody"
                        visible: !row.bodyShown
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: "Сообщение от игнорируемой ноды — показать"
                        font.pixelSize: Theme.bodySmall
                        font.italic: true
                        color: Theme.onSurfaceVariant
                    }
                }
            }
            LinkText {
                id: text
                visible: row.bodyShown
                objectName: "bubbleText"
                source: row.message.body
                links: row.links
                // The plain body as the model keeps it: straight into the text (a string property
                // of the script would be copied onto the script's heap at every message).
                plain: ""
                text: html.length > 0 ? html : row.message.plainBody
                width: content.width
                // A plain text that fits is laid out unwrapped: it lines up the same, and a row
                // given another message lays it out once instead of again at the bubble's new width.
                wrapMode: row.links || implicitWidth > width ? Text.Wrap : Text.NoWrap
                font.pixelSize: Theme.bodyLarge
                color: row.outgoing ? Theme.onPrimaryContainer : Theme.onSurface
            }
            // The rare parts below the text: the previews of its pictures and the reaction chips.
            Loader {
                id: tail
                active: row.reactionCount > 0 || row.imageAddresses.length > 0
                visible: active
                width: content.width
                sourceComponent: Column {
                    readonly property Item images: images
                    readonly property Item chips: chips
                    spacing: 2
                    MessageImages {
                        id: images
                        width: parent.width
                        addresses: row.imageAddresses
                        onOpen: function(address) { row.list.showImage(address) }
                    }
                    ReactionChips {
                        id: chips
                        width: parent.width
                        outgoing: row.outgoing
                        model: row.message.reactions
                        onTapped: function(emoji) { row.list.showReactions(row.packetId, emoji) }
                    }
                }
            }
            // The footer: lock, signature and source marks, the gateway chip, the time and the
            // delivery mark, drawn in one item; one hover handler tells the hint of the mark
            // under the pointer.
            BubbleFooter {
                id: meta
                objectName: "bubbleFooter"
                width: content.width
                topPadding: 2
                bubble: row.facts
                pixelSize: Theme.labelSmall
                outline: Theme.outline
                timeColor: Theme.onSurfaceVariant
                onSurface: Theme.onSurface
                primary: Theme.primary
                error: Theme.error
                HoverHandler { id: metaHover }
                readonly property string tip: metaHover.hovered
                                              ? meta.tipAt(metaHover.point.position.x, metaHover.point.position.y) : ""
                Loader {
                    active: meta.tip !== ""
                    sourceComponent: KitToolTip {
                        parent: meta
                        x: Math.max(0, Math.min(meta.width - implicitWidth, metaHover.point.position.x - implicitWidth / 2))
                        text: meta.tip
                        delay: 0
                        visible: true
                    }
                }
            }
        }
    }

    // Beside the newest bubble of a group; kept, hidden, in the other rows, so that no row makes or
    // drops one as it takes another message.
    NodeAvatar {
        id: avatar
        objectName: "bubbleAvatar"
        visible: row.showAvatar
        x: 12 - swipe.offset
        y: bubble.y + bubble.height - 36
        size: 36
        // The sender's node page.
        TapHandler { onTapped: Navigation.openNode(row.fromNum) }
    }
    // A hidden avatar keeps its node and name: its colours are chosen and its text laid out again
    // only when it shows another one.
    Binding {
        target: avatar
        property: "nodeNum"
        value: row.fromNum
        when: row.showAvatar
        restoreMode: Binding.RestoreNone
    }
    Binding {
        target: avatar
        property: "shortName"
        value: row.message.avatarName
        when: row.showAvatar
        restoreMode: Binding.RestoreNone
    }

    // Swipe to reply: the bubble follows a leftward drag; let go far enough, it answers.
    SwipeTracker { id: swipe }
    // A row kept for reuse is hidden, so that nothing reads it as on screen, and starts again at
    // rest.
    ListView.onPooled: {
        if (!swipe.atRest) {
            list.spring.hold(swipe)
            swipe.reset()
        }
        revealed = false
        visible = false
        taking = true
    }
    ListView.onReused: {
        visible = true
        taking = false
        // Positioners lay out at the next frame; the list places the row now, at its new height.
        if (tail.item) {
            tail.item.images.forceLayout()
            tail.item.chips.forceLayout()
            tail.item.forceLayout()
        }
        if (heads.item)
            heads.item.forceLayout()
        content.forceLayout()
    }
    // A press on a thumbnail or a reaction chip is theirs, not the bubble's.
    function takesTap(px, py) {
        for (const item of tail.item ? [tail.item.images, tail.item.chips] : []) {
            if (!item)
                continue
            const p = row.mapToItem(item, px, py)
            if (item.visible && item.childAt(p.x, p.y))
                return true
        }
        return false
    }
    function reply() {
        if (list.conversation && list.conversation.canWrite)
            list.conversation.replyTo(packetId, fromNum, message.body)
    }

    // Made while the bubble is dragged.
    Loader {
        active: swipe.offset > 0
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: bubble.verticalCenter
        width: 32
        height: 32
        sourceComponent: Rectangle {
            objectName: "swipeReplyIcon"
            radius: 16
            color: Theme.surfaceContainerHighest
            opacity: swipe.iconOpacity
            scale: swipe.iconScale
            Icon {
                anchors.centerIn: parent
                glyph: ChatGlyphs.reply
                size: 18
                color: Theme.onSurfaceVariant
            }
        }
    }

    MouseArea {
        objectName: "bubbleArea"
        x: bubble.x
        y: bubble.y
        width: bubble.width
        height: bubble.height
        enabled: !!row.list.conversation
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        preventStealing: swipe.dragging
        onPressed: function(mouse) {
            if (mouse.button === Qt.RightButton) {
                row.list.openMenu(row.packetId)
                return
            }
            if (row.takesTap(mouse.x + x, mouse.y + y)) {
                mouse.accepted = false
                return
            }
            if (!row.list.conversation || !row.list.conversation.canWrite)
                return
            row.list.spring.hold(swipe)
            swipe.press(mouse.x + x, mouse.y + y)
        }
        onPressAndHold: function(mouse) {
            if (swipe.dragging)
                return
            swipe.release()
            row.list.openMenu(row.packetId)
        }
        onPositionChanged: function(mouse) { swipe.move(mouse.x + x, mouse.y + y) }
        // The area lies over the bubble: taps on the quote and on links are passed on.
        onClicked: function(mouse) {
            if (mouse.button !== Qt.LeftButton)
                return
            const hidden = heads.item && !row.bodyShown ? heads.item.hiddenItem : null
            if (hidden && hidden.contains(mapToItem(hidden, mouse.x, mouse.y))) {
                row.revealed = true
                return
            }
            const onFooter = mapToItem(meta, mouse.x, mouse.y)
            if (meta.chipAt(onFooter.x, onFooter.y)) {
                ChatMedia.openRelayMap(row.facts.mirrorId)
                return
            }
            const quoted = heads.item && row.quoted ? heads.item.quoteItem : null
            if (quoted && quoted.contains(mapToItem(quoted, mouse.x, mouse.y))) {
                row.quoteTap()
                return
            }
            const inText = mapToItem(text, mouse.x, mouse.y)
            const link = text.linkAt(inText.x, inText.y)
            if (link !== "")
                text.linkActivated(link)
        }
        onReleased: finish()
        onCanceled: finish()
        function finish() {
            if (swipe.release())
                row.reply()
            row.list.spring.release(swipe)
        }
    }
}
