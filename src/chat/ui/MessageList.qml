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
    // The shown rows, each handed to its delegate as one value.
    model: MessageRowsModel {
        shown: FeedFilterModel {
            id: shownFeed
            feed: list.feed
            showFiltered: !!list.conversation && list.conversation.showFiltered
            entryMark: list.conversation && list.conversation.entered && list.conversation.chatId === list.chatId
                       ? list.conversation.entryMark : new Date(NaN)
            highlightedPacket: scroller.highlighted
            bodyFont: bodyMetrics.font
        }
    }
    // The messages shown, and the rules answered over them.
    readonly property FeedFilterModel shownRows: shownFeed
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
    // No current row: the list has no use for one, and its invisible highlight would glide after
    // it (a frame each step) whenever a message arrives below it.
    currentIndex: -1
    highlightFollowsCurrentItem: false
    ScrollBar.vertical: ScrollBar {}

    FeedScroll {
        id: scroller
        newestOffset: list.newestOffset
    }
    readonly property real highlightedPacket: scroller.highlighted

    // The visible span in the list's content: the top edge may go from `topY` (the oldest end)
    // to `bottomY` (the newest end). Messages that fill less than the view stand at its bottom,
    // as the list lays them out from there: both ends are then that one place.
    readonly property real bottomY: originY + contentHeight + bottomMargin - height
    readonly property real topY: Math.min(originY - topMargin, bottomY)
    // Distance from the newest end (the bottom); the "Вниз" button shows from 150 px on.
    readonly property real newestOffset: Math.max(0, bottomY - contentY)
    readonly property bool atBottom: scroller.atBottom

    // Placed once per chat, after the first frame in which the chat is entered; only then does
    // what is on screen count as read.
    property bool positioned: false
    property bool reporting: false
    // The feed the list was placed in (an object: comparing it at every move makes no string).
    property var placedFeed: null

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
            // The first unread message near the top; once all of it fits down to the newest end
            // (now, or as rows take their real heights and the bars settle, until the list is
            // moved), that end with its margin, held as below.
            if (scrollToItem(row, 0.9, 0)) {
                holdsEntry = true
                keepEntry()
            }
        } else if (savedRow < 0) {
            // Nothing unread and no place to return to: the list stands at its newest end; it
            // takes the end with its margin and holds it while the composer and the bars settle.
            holdsNewest = true
            Qt.callLater(keepNewest)
        } else {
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
        placedFeed = feed
        jumpIfAsked()
        reading.reportSeen()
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
        holdsNewest = false
        holdsEntry = false
        positioned = false
        reporting = false
        placedFeed = null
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
        holdsNewest = false
        holdsEntry = false
        if (alignment === undefined)
            alignment = 0.5
        if (duration === undefined)
            duration = 300
        const target = reading.reach(index, alignment)
        if (isNaN(target))
            return false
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
    // The row at the bottom (newest) or top (oldest) edge of the view; -1 when none.
    function builtRow(newest) {
        return reading.builtRow(newest)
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

    // What is on screen counts as read; moving, the place the chat is left follows and older
    // pages load.
    FeedReading {
        id: reading
        list: list
        shownFeed: shownFeed
        scroller: scroller
        feed: list.feed
        conversation: list.conversation
        reporting: list.reporting
        following: list.reporting && list.placedFeed === list.feed
        canLoadMore: list.canLoadMore
        feedCount: list.feedCount
    }
    onMovementEnded: {
        // Brought back to the newest end by hand, the list holds it again.
        if (newestOffset < 1)
            holdsNewest = true
        reading.reportSeen()
    }

    // Moving, the place the chat is left follows, and what comes into view counts as read (once
    // an event-loop pass, however the list was moved: by hand, by a jump or to hold its end).
    onContentYChanged: reading.moved()
    readonly property bool canLoadMore: {
        if (!feed || !conversation)
            return false
        feed.limit
        conversation.loading
        conversation.mirrorExhausted
        return conversation.canLoadMore(feedCount)
    }

    footer: FeedFooter {
        width: list.width
        shown: list.canLoadMore
        conversation: list.conversation
        feedCount: list.feedCount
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
    // The list then holds it while it is not moved: a list made shorter (a composer that grows, a
    // bar that shows, a window that shrinks) or rows that take their real heights keep the newest
    // message wholly in view.
    function toNewestEnd() {
        positionViewAtBeginning()
        forceLayout()
        contentY = bottomY
        holdsEntry = false
        holdsNewest = true
    }
    property bool holdsNewest: false
    function keepNewest() {
        if (holdsNewest && !moving && !scrollAnimation.running && contentY !== bottomY)
            contentY = bottomY
    }
    // Opened at the first unread message: once the whole chat fits (at once, or as the rows and the
    // bars settle), the list takes its newest end with its margin and holds it, until it is moved.
    property bool holdsEntry: false
    readonly property bool fitsWhole: topY >= bottomY - 0.5
    function keepEntry() {
        if (!holdsEntry || moving || scrollAnimation.running || !fitsWhole)
            return
        holdsEntry = false
        holdsNewest = true
        if (contentY !== bottomY)
            contentY = bottomY
    }
    // After the layout that moved the ends: setting the place inside it would lay the list out
    // again. What shows then counts as read, as when the list moves.
    onBottomYChanged: {
        if (holdsNewest)
            Qt.callLater(keepNewest)
        if (holdsEntry)
            Qt.callLater(keepEntry)
        if (reporting)
            reading.reportSeenLater()
    }
    onTopYChanged: if (holdsEntry) Qt.callLater(keepEntry)
    onMovementStarted: {
        holdsNewest = false
        holdsEntry = false
    }
    function toBottom() {
        if (count === 0 && !canLoadMore)
            return
        holdsEntry = false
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
        objectName: "feedDown:" + (list.conversation ? list.conversation.chatId : "")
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

    // The menu, the reactions and the picture viewer a message opens.
    MessageSheets {
        id: sheets
        parent: list
        feed: list.feed
        shownFeed: shownFeed
        conversation: list.conversation
    }
    function openMenu(packetId) { sheets.openMenu(packetId) }
    function showReactions(packetId, emoji) { sheets.showReactions(packetId, emoji) }
    function showImage(address) { sheets.showImage(address) }

    FontMetrics {
        id: bodyMetrics
        font.pixelSize: Theme.bodyLarge
    }
    // The fonts of the day chip and of the unread divider as a label in the list resolves them
    // (the style's font at the kit's sizes): the rows that carry one draw plain texts in exactly
    // these fonts, without a styled label of their own.
    Label {
        id: dayLabelFont
        visible: false
        font.pixelSize: Theme.labelMedium
        font.weight: Font.Medium
    }
    Label {
        id: dividerLabelFont
        visible: false
        font.pixelSize: Theme.labelMedium
    }
    readonly property font dayFont: dayLabelFont.font
    readonly property font dividerFont: dividerLabelFont.font
    // The bubble fills, in the order of the facts' colour choice, and their names.
    readonly property var fills: [Theme.tertiaryContainer, Theme.primaryContainer, Theme.mentionBubble,
                                  Theme.surfaceContainerHigh]
    readonly property var fillNames: ["tertiaryContainer", "primaryContainer", "mention", "surfaceContainerHigh"]

    // The picture addresses of a row without any (one list for all rows).
    readonly property var noAddresses: []

    // The bubble let go springs back.
    readonly property SwipeSpring spring: SwipeSpring {}

    delegate: MessageRow {}
}
