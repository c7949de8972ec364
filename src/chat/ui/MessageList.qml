import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Chat

// The messages of the chat, newest at the bottom; older pages load near the top. Entering, the
// list opens at the oldest unread message under the "Новые сообщения" divider (or where the chat
// was left); from then on what is on screen moves the read mark.
ListView {
    id: list

    property var feed
    property ConversationController conversation

    readonly property string chatId: feed ? feed.chatId : ""
    objectName: "messageList"
    clip: true
    model: FeedFilterModel {
        id: shownFeed
        feed: list.feed
        showFiltered: !!list.conversation && list.conversation.showFiltered
        entryMark: list.conversation && list.conversation.entered && list.conversation.chatId === list.chatId
                   ? list.conversation.entryMark : new Date(NaN)
    }
    // What the feed returned before any filter: paging counts these.
    readonly property int feedCount: feed ? feed.count : 0
    // The row the unread divider stands above (-1: none).
    readonly property int dividerRow: shownFeed.dividerRow
    verticalLayoutDirection: ListView.BottomToTop
    spacing: 0
    topMargin: 8
    bottomMargin: 8
    cacheBuffer: 600
    // Rows that leave are kept and given the next message instead of being made anew.
    reuseItems: true
    ScrollBar.vertical: ScrollBar {}

    FeedScroll { id: scroller }
    readonly property real highlightedPacket: scroller.highlighted

    // The visible span in the list's content: the top edge may go from `topY` (the oldest end)
    // to `bottomY` (the newest end). Messages that fill less than the view stand at its bottom,
    // as the list lays them out from there: both ends are then that one place.
    readonly property real bottomY: originY + contentHeight + bottomMargin - height
    readonly property real topY: Math.min(originY - topMargin, bottomY)
    // Distance from the newest end (the bottom); the "Вниз" button shows from 150 px on.
    readonly property real newestOffset: Math.max(0, bottomY - contentY)
    readonly property bool atBottom: ChatUi.atBottom(newestOffset)

    // Placed once per chat, after the first frame in which the chat is entered; only then does
    // what is on screen count as read.
    property bool positioned: false
    property bool reporting: false
    property string positionedChat: ""

    function entered() {
        return !!feed && feed.ready && !!conversation && conversation.entered && conversation.chatId === chatId
    }
    function maybePosition() {
        if (positioned || !entered())
            return
        positioned = true
        Qt.callLater(position)
    }
    function position() {
        // Entering again meanwhile (another chat, a longer feed reloading): placed once it is done.
        if (!entered()) {
            positioned = false
            return
        }
        // The first frame builds only the rows on screen; the rows kept beyond it follow once
        // that frame is drawn.
        if (cacheBuffer > 0) {
            heldBuffer = cacheBuffer
            cacheBuffer = 0
        }
        forceLayout()
        const row = dividerRow
        const savedPacket = scroller.savedPacket(chatId)
        const savedRow = savedPacket !== 0 ? shownFeed.rowOfPacket(savedPacket) : -1
        if (row > 0) {
            scrollToItem(row, 0.9, 0)
        } else if (savedRow >= 0) {
            // Where the chat was left: that message as far above the bottom edge as it was.
            if (!itemAtIndex(savedRow)) {
                positionViewAtIndex(savedRow, ListView.Center)
                forceLayout()
            }
            const item = itemAtIndex(savedRow)
            if (item) {
                contentY = Math.max(topY, Math.min(bottomY, item.y + item.height - height + scroller.savedGap(chatId)))
                forceLayout()
            }
        }
        reporting = true
        positionedChat = chatId
        jumpIfAsked()
        reportSeen()
    }
    property int heldBuffer: 0
    Connections {
        target: list.Window.window
        enabled: list.heldBuffer > 0
        function onFrameSwapped() {
            list.cacheBuffer = list.heldBuffer
            list.heldBuffer = 0
        }
    }
    onFeedChanged: {
        // Another chat: it is placed anew.
        positioned = false
        reporting = false
        positionedChat = ""
        scrollAnimation.stop()
        scroller.clearHighlight()
        maybePosition()
    }
    Connections {
        target: list.conversation
        function onEnteredChanged() { list.maybePosition() }
    }
    Connections {
        target: list.feed
        function onReadyChanged() { list.maybePosition() }
        function onJumpChanged() { list.jumpIfAsked() }
        function onCountChanged() { list.jumpIfAsked() }
    }
    Component.onCompleted: maybePosition()

    // Brings the message of a row into view at `alignment` (0 bottom, 1 top, 0.5 centre), over
    // `duration` ms. A row not built yet is reached a viewport at a time; false when it is not
    // reached.
    function scrollToItem(index, alignment, duration) {
        if (alignment === undefined)
            alignment = 0.5
        if (duration === undefined)
            duration = 300
        // Straight to where the row should be, building only the rows around it; the viewport
        // steps below remain for when that misses (row heights are estimates until built).
        if (index >= 0 && index < count && !itemAtIndex(index)) {
            positionViewAtIndex(index, alignment >= 0.75 ? ListView.Beginning
                                     : alignment <= 0.25 ? ListView.End : ListView.Center)
            forceLayout()
        }
        for (let step = 0; step < 200; ++step) {
            if (!list.model || list.height <= 0)
                return false
            const item = index >= 0 && index < count ? itemAtIndex(index) : null
            if (item) {
                const target = scroller.revealY(contentY, topY, bottomY, height, item.y, item.height, alignment)
                scrollAnimation.stop()
                if (duration <= 0) {
                    contentY = target
                } else {
                    scrollAnimation.duration = duration
                    scrollAnimation.to = target
                    scrollAnimation.start()
                }
                return true
            }
            // The rows built now: the newest at the bottom edge, the oldest at the top.
            const newest = builtRow(true)
            const oldest = builtRow(false)
            const next = scroller.stepY(contentY, topY, bottomY, height,
                                          scroller.stepDirection(newest, oldest, index))
            if (next === contentY)
                return false
            contentY = next
            forceLayout()
        }
        return false
    }
    // The row at the bottom (newest) or top (oldest) edge of the view; -1 when none.
    function builtRow(newest) {
        const x = width / 2
        for (let d = 0; d < height; d += 4) {
            const row = indexAt(x, newest ? contentY + height - 1 - d : contentY + d)
            if (row >= 0)
                return row
        }
        return -1
    }
    NumberAnimation {
        id: scrollAnimation
        objectName: "scrollAnimation"
        target: list
        property: "contentY"
        easing.type: Easing.OutCubic
        // Set while going down: the end is taken again when the animation is over (unless the
        // user took the list meanwhile), since the rows built on the way replace estimates.
        property bool toNewest: false
        onStopped: {
            if (toNewest) {
                toNewest = false
                if (!list.moving)
                    list.toNewestEnd()
            }
            if (list.pendingHighlight !== 0) {
                scroller.highlight(list.pendingHighlight)
                list.pendingHighlight = 0
            }
        }
    }

    // A quoted or searched message: scrolled to, then drawn highlighted for 1.2 s.
    property real pendingHighlight: 0
    function jumpTo(packetId) {
        const row = shownFeed.rowOfPacket(packetId)
        if (row < 0 || !scrollToItem(row))
            return false
        pendingHighlight = packetId
        if (!scrollAnimation.running) {
            scroller.highlight(packetId)
            pendingHighlight = 0
        }
        return true
    }
    // A message asked for (a search hit): scrolled to once it is shown.
    function jumpIfAsked() {
        if (!reporting || !feed || feed.jumpPacketId === 0)
            return
        const packetId = feed.jumpPacketId
        if (shownFeed.rowOfPacket(packetId) < 0)
            return
        feed.clearJump()
        Qt.callLater(function() { list.jumpTo(packetId) })
    }

    // The newest message whose bubble is at least partly on screen; -1 for none.
    function newestOnScreen() {
        if (count === 0 || height <= 0)
            return -1
        const row = builtRow(true)
        if (row < 0)
            return -1
        const item = itemAtIndex(row)
        // Only the chips above its bubble may show at the bottom edge.
        if (item && item.y + item.bubbleY >= contentY + height)
            return row + 1 < count ? row + 1 : -1
        return row
    }
    // What is on screen counts as read; the stored mark only moves forward.
    function reportSeen() {
        if (!reporting || !conversation || !entered())
            return
        const row = newestOnScreen()
        if (row < 0)
            return
        const mark = shownFeed.readMark(row)
        if (!isNaN(mark.getTime()))
            conversation.seen(mark)
    }
    onMovementEnded: reportSeen()
    Connections {
        target: shownFeed
        function onRowsInserted() { Qt.callLater(list.reportSeen) }
        function onRowsRemoved() { Qt.callLater(list.reportSeen) }
        function onDataChanged() { Qt.callLater(list.reportSeen) }
    }

    onContentYChanged: {
        if (!reporting || positionedChat !== chatId)
            return
        keepPlace()
        // Near the oldest loaded message, the next page; one at a time.
        if (!conversation.loading && canLoadMore && scroller.loadsOlder(contentY - topY))
            conversation.loadMore(feedCount)
    }
    // Where the chat is left: the newest message on screen and the distance below it.
    function keepPlace() {
        const row = atBottom ? -1 : builtRow(true)
        const item = row >= 0 ? itemAtIndex(row) : null
        if (!item) {
            scroller.savePosition(chatId, 0, 0)
            return
        }
        scroller.savePosition(chatId, item.packetId,
                              contentY + height - (item.y + item.height))
    }
    readonly property bool canLoadMore: {
        if (!feed || !conversation)
            return false
        feed.limit
        conversation.loading
        conversation.mirrorExhausted
        return conversation.canLoadMore(feedCount)
    }

    footer: Item {
        width: list.width
        height: list.canLoadMore ? 56 : 0
        visible: height > 0
        BusySpinner {
            objectName: "feedLoading"
            anchors.centerIn: parent
            visible: !!list.conversation && list.conversation.loading
            running: visible
            width: 28
            height: 28
        }
        TextButton {
            objectName: "loadMore"
            anchors.centerIn: parent
            visible: !list.conversation || !list.conversation.loading
            text: "Загрузить ещё"
            onClicked: list.conversation.loadMore(list.feedCount)
        }
    }

    EmptyState {
        objectName: "feedEmpty"
        parent: list
        anchors.fill: parent
        visible: list.count === 0 && !list.canLoadMore && !!list.feed && list.feed.ready
        glyph: ChatGlyphs.chatBubble
        message: "Сообщений пока нет"
    }

    // The newest end, its bottom margin included (positioning at the first row leaves it out).
    function toNewestEnd() {
        positionViewAtBeginning()
        forceLayout()
        contentY = bottomY
    }
    function toBottom() {
        if (count === 0 && !canLoadMore)
            return
        scrollAnimation.stop()
        if (ChatUi.jumpsToBottom(newestOffset, height)) {
            toNewestEnd()
        } else {
            scrollAnimation.duration = 250
            scrollAnimation.to = bottomY
            scrollAnimation.start()
            scrollAnimation.toNewest = true
        }
        // The newest incoming message of the chat counts as read, reactions included.
        const mark = shownFeed.readMark(0)
        if (conversation && !isNaN(mark.getTime()))
            conversation.seen(mark)
    }
    DownButton {
        objectName: "feedDown"
        parent: list
        visible: !list.atBottom
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        badge: {
            list.count
            ChatUi.chat.totalUnread
            return list.conversation && list.conversation.chatId !== ""
                    ? ChatUi.downBadge(ChatUi.chat.unreadCount(list.conversation.chatId)) : ""
        }
        onClicked: list.toBottom()
    }

    MessageMenuSheet {
        id: menuSheet
        parent: Overlay.overlay
        conversation: list.conversation
    }
    function openMenu(packetId) {
        if (!feed || !conversation)
            return
        const feedRow = feed.rowOfPacket(packetId)
        if (feedRow < 0)
            return
        conversation.openMenu(feed, feedRow)
        menuSheet.open()
    }

    // Who reacted to a message, and a picture over the whole window.
    ReactionsSheet {
        id: reactionsSheet
        parent: Overlay.overlay
        onRelayMapAsked: function(mirrorId) { ChatMedia.openRelayMap(mirrorId) }
    }
    function showReactions(packetId, emoji) { reactionsSheet.show(shownFeed, packetId, emoji) }
    ImageViewer { id: imageViewer }
    function showImage(address) { imageViewer.show(address) }

    FontMetrics {
        id: bodyMetrics
        font.pixelSize: Theme.bodyLarge
    }
    FontMetrics {
        id: quoteMetrics
        font.pixelSize: Theme.bodySmall
    }

    // A let-go bubble springs back to its place; one spring serves the list, as one bubble is
    // dragged at a time (one still springing when another is let go is put in place at once).
    QtObject {
        id: springer
        property SwipeTracker tracker: null
        property real progress: 0
        onProgressChanged: {
            if (tracker)
                tracker.springBack(progress)
        }
    }
    NumberAnimation {
        id: springBack
        target: springer
        property: "progress"
        from: 0
        to: 1
        duration: 180
    }
    function spring(tracker) {
        if (springBack.running && springer.tracker !== tracker)
            springBack.complete()
        springBack.stop()
        springer.tracker = tracker
        springer.progress = 0
        springBack.restart()
    }
    function holdSpring(tracker) {
        if (springer.tracker === tracker)
            springBack.stop()
    }

    delegate: Item {
        id: row
        required property int index
        required property real packetId
        required property real fromNum
        required property string body
        required property var rxTime
        required property bool outgoing
        required property int ackState
        required property real emoji
        // Shown though the word filter matched it; from an ignored node, drawn folded.
        required property bool filtered
        required property bool collapsed
        // A folded message opened by a tap; lasts while the row shows this message.
        property bool revealed: false
        // Kept for reuse and not yet given its next message.
        property bool taking: false
        readonly property bool bodyShown: !row.collapsed || row.revealed
        required property var replyId

        width: list.width
        // Above the bubble: the day chip where a day starts, the divider above the oldest unread
        // message.
        readonly property bool startsDay: {
            list.count
            row.rxTime
            return shownFeed.startsDay(row.index)
        }
        readonly property bool firstUnread: row.index === list.dividerRow
        readonly property real dayHeight: startsDay && dayChip.item ? dayChip.item.height + 16 : 0
        readonly property real dividerHeight: firstUnread ? 32 : 0
        // Where the bubble starts in the row.
        readonly property real bubbleY: bubble.y
        // Colour, corners, spacing, author, avatar and footer marks, decided in C++; re-read
        // when the row or its neighbours change.
        readonly property var facts: {
            row.ackState
            row.body
            list.count
            shownFeed.mentionColor
            return shownFeed.bubble(row.index, list.highlightedPacket !== 0 && list.highlightedPacket === row.packetId)
        }
        // The message this one answers, when it is a reply.
        readonly property var quote: {
            list.count
            row.replyId
            return shownFeed.quote(row.index)
        }
        readonly property bool hasQuote: quote.replyId !== undefined
        readonly property int spacingAbove: facts.spacingAbove !== undefined ? facts.spacingAbove : 4
        readonly property int spacingBelow: facts.spacingBelow !== undefined ? facts.spacingBelow : 4
        height: bubble.height + spacingAbove + spacingBelow + dayHeight + dividerHeight
        // Tapping the quote scrolls to the answered message, when it is loaded.
        function quoteTap() {
            if (row.hasQuote && row.quote.loaded)
                list.jumpTo(row.quote.replyId)
        }

        function fill(name) {
            switch (name) {
            case "tertiaryContainer": return Theme.tertiaryContainer
            case "primaryContainer": return Theme.primaryContainer
            case "mention": return Theme.mentionBubble
            default: return Theme.surfaceContainerHigh
            }
        }

        // The day chip and the divider are made only for the rows that carry them.
        Loader {
            id: dayChip
            active: row.startsDay
            anchors.horizontalCenter: parent.horizontalCenter
            y: 8
            sourceComponent: Rectangle {
                objectName: "dayChip"
                width: dayLabel.implicitWidth + 24
                height: dayLabel.implicitHeight + 8
                radius: height / 2
                color: Theme.surfaceContainerHighest
                Label {
                    id: dayLabel
                    anchors.centerIn: parent
                    text: shownFeed.dayLabel(row.index)
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.labelMedium
                    font.weight: Font.Medium
                    color: Theme.onSurfaceVariant
                }
            }
        }

        Loader {
            active: row.firstUnread
            y: row.dayHeight
            width: parent.width
            height: row.dividerHeight
            sourceComponent: Item {
                objectName: "unreadDivider"
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 12
                    width: parent.width - 24
                    height: 1
                    color: Theme.primary
                    opacity: 0.5
                }
                Label {
                    anchors.centerIn: parent
                    leftPadding: 8
                    rightPadding: 8
                    text: "Новые сообщения"
                    font.pixelSize: Theme.labelMedium
                    color: Theme.primary
                    background: Rectangle { color: Theme.background }
                }
            }
        }

        // The answered message: its author and text, or a note while it is not loaded.
        readonly property string quoteText: !row.hasQuote ? ""
            : row.quote.loaded && list.conversation
              ? list.conversation.authorOf(row.quote.fromNum) + ": " + row.quote.body
              : "Ответ на сообщение"
        // The previews of the body's picture links and the reactions' chips.
        readonly property var imageAddresses: ChatMedia.showImages && row.visible && !row.collapsed
                                              ? ChatMedia.previews(row.body) : []
        readonly property var reactionModel: {
            // Read again whenever the shown rows change.
            if (!shownFeed || shownFeed.reactionRevision < 0 || !row.visible)
                return []
            return shownFeed.reactionChips(row.packetId)
        }
        readonly property bool authorShown: !!row.facts.showAuthor && !!list.conversation && !list.conversation.direct
        // The sender's name, asked for once a row: the author line and the screen reader's text.
        readonly property string authorName: list.conversation ? list.conversation.authorOf(row.fromNum) : ""
        // The sender and the text, as a screen reader says them (a folded message by its note).
        readonly property string spokenText: (list.conversation ? row.authorName + ": " : "")
                                             + (row.bodyShown ? row.body : "Сообщение от игнорируемой ноды")

        Rectangle {
            id: bubble
            objectName: "bubble"
            readonly property real lead: row.facts.avatarColumn ? 36 + 8 : 0
            readonly property real maxWidth: Math.min(list.width - 24 - lead, 520)
            x: (row.outgoing ? list.width - width - 12 : 12 + lead) - swipe.offset
            // The widest line of the body decides, measured apart from the wrapped text itself.
            readonly property real bodyWidth: {
                if (!row.bodyShown)
                    return hiddenBody.item ? hiddenBody.item.implicitWidth : 0
                let widest = 0
                for (const line of row.body.split("\n"))
                    widest = Math.max(widest, bodyMetrics.advanceWidth(line))
                return Math.ceil(widest) + 2
            }
            readonly property real quoteWanted: row.hasQuote ? Math.min(quoteMetrics.advanceWidth(row.quoteText) + 12, 400) : 0
            width: Math.min(maxWidth, Math.max(author.item ? author.item.implicitWidth : 0, bodyWidth, meta.implicitWidth,
                                               quoteWanted, images.item ? images.item.wantedWidth : 0,
                                               chips.item ? chips.item.wantedWidth : 0) + 24)
            y: row.dayHeight + row.dividerHeight + row.spacingAbove
            height: content.implicitHeight + 16
            radius: 16
            color: row.fill(row.facts.colour)
            // A screen reader reads the message as one item: its sender and text, then its
            // time and delivery.
            Accessible.role: Accessible.ListItem
            Accessible.name: row.spokenText
            Accessible.description: {
                const time = row.facts.time || ""
                const ack = row.facts.ackHint || ""
                return time !== "" && ack !== "" ? time + ", " + ack : time + ack
            }
            // Not while the row takes another message: that colour is there at once.
            Behavior on color {
                enabled: !row.taking
                ColorAnimation { duration: 250 }
            }

            // Corners that touch a neighbour of the group are squared to 4 px (only one side of
            // a bubble ever is).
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

                Loader {
                    id: author
                    active: row.authorShown
                    visible: active
                    sourceComponent: Text {
                        text: row.authorName
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.labelMedium
                        font.weight: Font.Medium
                        color: Theme.primary
                        elide: Text.ElideRight
                        width: Math.min(implicitWidth, content.width)
                    }
                }
                Loader {
                    id: quoteBlock
                    active: row.hasQuote
                    visible: active
                    width: content.width
                    sourceComponent: Item {
                        objectName: "bubbleQuote"
                        height: Math.max(1, quoteLabel.lineCount) * quoteMetrics.height + 4
                        Rectangle {
                            width: 3
                            height: parent.height
                            radius: 1.5
                            color: Theme.primary
                        }
                        Text {
                            id: quoteLabel
                            x: 9
                            y: 2
                            width: parent.width - 9
                            text: row.quoteText
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font.pixelSize: Theme.bodySmall
                            color: Theme.onSurfaceVariant
                        }
                    }
                }
                Loader {
                    active: row.filtered
                    visible: active
                    sourceComponent: Text {
                        objectName: "filteredLabel"
                        text: "Отфильтрованные"
                        font.pixelSize: Theme.labelSmall
                        color: Theme.onSurfaceVariant
                    }
                }
                Loader {
                    id: hiddenBody
                    active: !row.bodyShown
                    visible: active
                    width: content.width
                    sourceComponent: Text {
                        objectName: "hiddenBody"
                        wrapMode: Text.Wrap
                        text: "Сообщение от игнорируемой ноды — показать"
                        font.pixelSize: Theme.bodySmall
                        font.italic: true
                        color: Theme.onSurfaceVariant
                    }
                }
                LinkText {
                    id: text
                    visible: row.bodyShown
                    objectName: "bubbleText"
                    source: row.body
                    width: content.width
                    font.pixelSize: Theme.bodyLarge
                    color: row.outgoing ? Theme.onPrimaryContainer : Theme.onSurface
                }
                Loader {
                    id: images
                    active: row.imageAddresses.length > 0
                    visible: active
                    width: content.width
                    sourceComponent: MessageImages {
                        addresses: row.imageAddresses
                        onOpen: function(address) { list.showImage(address) }
                    }
                }
                Loader {
                    id: chips
                    active: row.reactionModel.length > 0
                    visible: active
                    width: content.width
                    sourceComponent: ReactionChips {
                        outgoing: row.outgoing
                        model: row.reactionModel
                        onTapped: function(emoji) { list.showReactions(row.packetId, emoji) }
                    }
                }
                // The footer: lock, signature and source marks, the gateway chip, the time and
                // the delivery mark, drawn in one item; one hover handler tells the hint of the
                // mark under the pointer.
                BubbleFooter {
                    id: meta
                    objectName: "bubbleFooter"
                    width: content.width
                    topPadding: 2
                    facts: row.facts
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

        // Made only beside the newest bubble of a group.
        Loader {
            active: !!row.facts.showAvatar
            x: 12 - swipe.offset
            y: bubble.y + bubble.height - 36
            sourceComponent: NodeAvatar {
                objectName: "bubbleAvatar"
                size: 36
                nodeNum: row.fromNum
                shortName: ChatUi.nodeShortName(row.fromNum)
                // The sender's node page.
                TapHandler { onTapped: Navigation.openNode(row.fromNum) }
            }
        }

        // Swipe to reply: the bubble follows a leftward drag; let go far enough, it answers.
        SwipeTracker { id: swipe }
        // A row kept for reuse is hidden, so that nothing reads it as on screen, and starts
        // again at rest.
        ListView.onPooled: {
            list.holdSpring(swipe)
            swipe.reset()
            row.revealed = false
            row.visible = false
            row.taking = true
        }
        ListView.onReused: {
            row.visible = true
            row.taking = false
            // Positioners lay out at the next frame; the list places the row now, at its
            // new height.
            if (images.item)
                images.item.forceLayout()
            if (chips.item)
                chips.item.forceLayout()
            content.forceLayout()
        }
        // A press on a thumbnail or a reaction chip is theirs, not the bubble's.
        function takesTap(px, py) {
            for (const item of [images.item, chips.item]) {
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
                list.conversation.replyTo(row.packetId, row.fromNum, row.body)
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
            enabled: !!list.conversation
            readonly property bool swipes: !!list.conversation && list.conversation.canWrite
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            preventStealing: swipe.dragging
            onPressed: function(mouse) {
                if (mouse.button === Qt.RightButton) {
                    list.openMenu(row.packetId)
                    return
                }
                if (row.takesTap(mouse.x + x, mouse.y + y)) {
                    mouse.accepted = false
                    return
                }
                if (!swipes)
                    return
                list.holdSpring(swipe)
                swipe.press(mouse.x + x, mouse.y + y)
            }
            onPressAndHold: function(mouse) {
                if (swipe.dragging)
                    return
                swipe.release()
                list.openMenu(row.packetId)
            }
            onPositionChanged: function(mouse) { swipe.move(mouse.x + x, mouse.y + y) }
            // The area lies over the bubble: taps on the quote and on links are passed on.
            onClicked: function(mouse) {
                if (mouse.button !== Qt.LeftButton)
                    return
                if (hiddenBody.item && hiddenBody.item.contains(mapToItem(hiddenBody.item, mouse.x, mouse.y))) {
                    row.revealed = true
                    return
                }
                const onFooter = mapToItem(meta, mouse.x, mouse.y)
                if (meta.chipAt(onFooter.x, onFooter.y)) {
                    ChatMedia.openRelayMap(row.facts.mirrorId)
                    return
                }
                const quoted = quoteBlock.item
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
                list.spring(swipe)
            }
        }
    }
}
