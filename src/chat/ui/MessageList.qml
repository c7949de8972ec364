import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import TarvoltMesh
import TarvoltMesh.Chat

// The messages of the chat, newest at the bottom; older pages load near the top.
ListView {
    id: list

    property var feed
    property ConversationController conversation

    objectName: "messageList"
    clip: true
    model: FeedFilterModel {
        id: shownFeed
        feed: list.feed
        showFiltered: !!list.conversation && list.conversation.showFiltered
    }
    // What the feed returned before any filter: paging counts these.
    readonly property int feedCount: feed ? feed.count : 0
    verticalLayoutDirection: ListView.BottomToTop
    spacing: 0
    topMargin: 8
    bottomMargin: 8
    cacheBuffer: 600
    ScrollBar.vertical: ScrollBar {}

    // The oldest unread message as the chat was entered: the divider goes above it and the
    // list opens there.
    property int firstUnread: -1
    function openAtFirstUnread() {
        if (!feed || !conversation || !conversation.entered)
            return
        firstUnread = conversation.firstUnreadRow(feed)
        if (firstUnread < 0)
            return
        const row = shownFeed.mapFromSource(feed.index(firstUnread, 0)).row
        if (row >= 0)
            positionViewAtIndex(row, ListView.End)
    }
    Connections {
        target: list.conversation
        function onEnteredChanged() {
            list.firstUnread = -1
            list.openAtFirstUnread()
        }
    }

    // A message asked for (a search hit): scroll to it once it is loaded.
    function jumpIfAsked() {
        if (!feed || feed.jumpPacketId === 0)
            return
        const sourceRow = feed.rowOfPacket(feed.jumpPacketId)
        if (sourceRow < 0)
            return
        const row = shownFeed.mapFromSource(feed.index(sourceRow, 0)).row
        if (row < 0)
            return
        positionViewAtIndex(row, ListView.Center)
        highlight(feed.jumpPacketId)
        feed.clearJump()
    }
    // The message a jump landed on is drawn highlighted for 1.2 s; a later jump moves it.
    property real highlightedPacket: 0
    function highlight(packetId) {
        highlightedPacket = packetId
        highlightTimer.restart()
    }
    Timer {
        id: highlightTimer
        interval: 1200
        onTriggered: list.highlightedPacket = 0
    }
    Connections {
        target: list.feed
        function onJumpChanged() { list.jumpIfAsked() }
        function onCountChanged() { list.jumpIfAsked() }
    }
    Component.onCompleted: {
        openAtFirstUnread()
        jumpIfAsked()
    }

    onAtYBeginningChanged: {
        if (atYBeginning && feed && conversation && conversation.canLoadMore(feedCount))
            conversation.loadMore(feedCount)
    }

    footer: Item {
        width: list.width
        height: list.feed && list.conversation && list.conversation.canLoadMore(list.feedCount) ? 48 : 0
        visible: height > 0
        Button {
            anchors.centerIn: parent
            flat: true
            text: "Загрузить ещё"
            enabled: !list.conversation || !list.conversation.loading
            onClicked: list.conversation.loadMore(list.feedCount)
        }
    }

    // Distance from the newest end (the bottom); the "Вниз" button shows from 150 px on.
    readonly property real newestOffset: Math.max(0, originY + contentHeight + bottomMargin - height - contentY)
    readonly property bool atBottom: ChatUi.atBottom(newestOffset)
    function toBottom() {
        const end = originY + contentHeight + bottomMargin - height
        if (ChatUi.jumpsToBottom(newestOffset, height)) {
            positionViewAtBeginning()
        } else {
            toBottomAnimation.to = end
            toBottomAnimation.restart()
        }
    }
    NumberAnimation {
        id: toBottomAnimation
        target: list
        property: "contentY"
        duration: 250
        easing.type: Easing.OutCubic
    }
    RoundButton {
        objectName: "feedDown"
        parent: list
        visible: !list.atBottom
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        width: 44
        height: 44
        Material.elevation: 2
        ToolTip.visible: hovered
        ToolTip.text: "Вниз, всё прочитано"
        onClicked: list.toBottom()
        Icon {
            anchors.centerIn: parent
            glyph: ChatGlyphs.arrowDownward
            size: 22
            color: Theme.onSurface
        }
        Rectangle {
            objectName: "feedDownBadge"
            readonly property string text: {
                list.count
                return list.conversation && list.conversation.chatId !== ""
                        ? ChatUi.downBadge(ChatUi.chat.unreadCount(list.conversation.chatId)) : ""
            }
            visible: text !== ""
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: -4
            height: 18
            width: Math.max(18, badgeLabel.implicitWidth + 8)
            radius: 9
            color: Theme.primary
            Label {
                id: badgeLabel
                anchors.centerIn: parent
                text: parent.text
                font.pixelSize: Theme.labelSmall
                color: Theme.onPrimary
            }
        }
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
        required property bool hiddenMark
        required property bool reaction

        width: list.width
        // Reactions are drawn on the message they answer, not as messages of their own.
        visible: !row.reaction
        readonly property bool firstUnread: list.firstUnread >= 0 && list.feed
                                            && list.feed.rowOfPacket(row.packetId) === list.firstUnread
        readonly property real dividerHeight: firstUnread ? 32 : 0
        // Colour, corners, spacing, author, avatar and footer marks, decided in C++; re-read
        // when the row or its neighbours change.
        readonly property var facts: {
            row.ackState
            row.body
            list.count
            shownFeed.mentionColor
            return shownFeed.bubble(row.index, list.highlightedPacket !== 0 && list.highlightedPacket === row.packetId)
        }
        readonly property int spacingAbove: facts.spacingAbove !== undefined ? facts.spacingAbove : 4
        readonly property int spacingBelow: facts.spacingBelow !== undefined ? facts.spacingBelow : 4
        height: visible ? bubble.height + spacingAbove + spacingBelow + dividerHeight : 0

        function fill(name) {
            switch (name) {
            case "tertiaryContainer": return Theme.tertiaryContainer
            case "primaryContainer": return Theme.primaryContainer
            case "mention": return Theme.mentionBubble
            default: return Theme.surfaceContainerHigh
            }
        }
        function ackGlyph(name) {
            switch (name) {
            case "clock": return ChatGlyphs.schedule
            case "doubleTick": return ChatGlyphs.doneAll
            case "verifiedSeal": return ChatGlyphs.verified
            case "crossedShield": return ChatGlyphs.gppBad
            case "exclamation": return ChatGlyphs.errorOutline
            default: return ""
            }
        }
        function ackColour(name) {
            switch (name) {
            case "primary": return Theme.primary
            case "green": return "#34A853"
            case "error": return Theme.error
            default: return Theme.outline
            }
        }
        function markGlyph(name) {
            switch (name) {
            case "radio": return ChatGlyphs.sensors
            case "branch": return ChatGlyphs.callSplit
            case "globe": return ChatGlyphs.language
            default: return ""
            }
        }

        Item {
            objectName: "unreadDivider"
            visible: row.firstUnread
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

        // A message drawn on screen counts as seen; the stored mark only moves forward.
        function markSeen() {
            if (!row.outgoing && list.conversation && list.conversation.entered)
                list.conversation.seen(row.rxTime)
        }
        Component.onCompleted: markSeen()
        Connections {
            target: list.conversation
            function onEnteredChanged() { row.markSeen() }
        }

        Rectangle {
            id: bubble
            objectName: "bubble"
            readonly property real lead: row.facts.avatarColumn ? 36 + 8 : 0
            readonly property real maxWidth: Math.min(list.width - 24 - lead, 520)
            x: (row.outgoing ? list.width - width - 12 : 12 + lead) - swipe.offset
            // The widest line of the body decides, measured apart from the wrapped text itself.
            readonly property real bodyWidth: {
                let widest = 0
                for (const line of row.body.split("\n"))
                    widest = Math.max(widest, bodyMetrics.advanceWidth(line))
                return Math.ceil(widest) + 2
            }
            width: Math.min(maxWidth, Math.max(author.implicitWidth, bodyWidth, meta.implicitWidth,
                                               images.wantedWidth, chips.wantedWidth) + 24)
            y: row.dividerHeight + row.spacingAbove
            height: content.implicitHeight + 16
            radius: 16
            color: row.fill(row.facts.colour)
            Behavior on color { ColorAnimation { duration: 250 } }

            // Corners that touch a neighbour of the group are squared to 4 px.
            Repeater {
                model: [
                    { r: row.facts.radiusTopLeft, left: true, top: true },
                    { r: row.facts.radiusTopRight, left: false, top: true },
                    { r: row.facts.radiusBottomLeft, left: true, top: false },
                    { r: row.facts.radiusBottomRight, left: false, top: false }
                ]
                Rectangle {
                    required property var modelData
                    visible: modelData.r !== undefined && modelData.r < 16
                    width: 16
                    height: 16
                    radius: visible ? modelData.r : 0
                    x: modelData.left ? 0 : bubble.width - 16
                    y: modelData.top ? 0 : bubble.height - 16
                    color: bubble.color
                }
            }
            // A message the filter matched, shown on request: faded.
            opacity: row.hiddenMark ? 0.5 : 1

            Column {
                id: content
                x: 12
                y: 8
                width: bubble.width - 24
                spacing: 2

                Label {
                    id: author
                    visible: !!row.facts.showAuthor && !!list && !!list.conversation && !list.conversation.direct
                    text: visible && !!list && !!list.conversation ? list.conversation.authorOf(row.fromNum) : ""
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.labelMedium
                    font.weight: Font.Medium
                    color: Theme.dark ? Qt.tint(Kit.nodeColor(row.fromNum), "#70ffffff") : Kit.nodeColor(row.fromNum)
                    elide: Text.ElideRight
                    width: Math.min(implicitWidth, content.width)
                }
                LinkText {
                    id: text
                    objectName: "bubbleText"
                    source: row.body
                    width: content.width
                    font.pixelSize: Theme.bodyLarge
                    color: row.outgoing ? Theme.onPrimaryContainer : Theme.onSurface
                }
                MessageImages {
                    id: images
                    width: content.width
                    text: row.visible ? row.body : ""
                    onOpen: function(address) { list.showImage(address) }
                }
                ReactionChips {
                    id: chips
                    width: content.width
                    outgoing: row.outgoing
                    model: {
                        // Read again whenever the shown rows change.
                        if (!shownFeed || shownFeed.reactionRevision < 0 || !row.visible)
                            return []
                        return shownFeed.reactionChips(row.packetId)
                    }
                    onTapped: function(emoji) { list.showReactions(row.packetId, emoji) }
                }
                Row {
                    id: meta
                    anchors.right: parent.right
                    spacing: 4
                    Row {
                        objectName: "sourceMarks"
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        Repeater {
                            model: row.facts.sourceMarks || []
                            Row {
                                id: mark
                                required property var modelData
                                spacing: 3
                                Icon {
                                    visible: mark.modelData.icon !== ""
                                    anchors.verticalCenter: parent.verticalCenter
                                    size: 13
                                    glyph: row.markGlyph(mark.modelData.icon)
                                    color: Theme.outline
                                }
                                Label {
                                    text: mark.modelData.text
                                    textFormat: Text.PlainText
                                    font.pixelSize: Theme.labelSmall
                                    color: Theme.outline
                                }
                                ToolTip.visible: markHover.hovered && mark.modelData.tooltip !== ""
                                ToolTip.text: mark.modelData.tooltip
                                HoverHandler { id: markHover }
                            }
                        }
                    }
                    Rectangle {
                        objectName: "relayChip"
                        visible: !!row.facts.relayChip
                        anchors.verticalCenter: parent.verticalCenter
                        width: relayRow.implicitWidth + 12
                        height: 18
                        radius: 9
                        color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.08)
                        Row {
                            id: relayRow
                            anchors.centerIn: parent
                            spacing: 3
                            Icon { glyph: ChatGlyphs.cellTower; size: 13; color: Theme.outline }
                            Label {
                                text: String(row.facts.relayCount)
                                font.pixelSize: Theme.labelSmall
                                color: Theme.outline
                            }
                        }
                        ToolTip.visible: relayHover.hovered
                        ToolTip.text: row.facts.relayHint || ""
                        HoverHandler { id: relayHover }
                    }
                    Item { width: 8; height: 1 }
                    Label {
                        objectName: "bubbleTime"
                        text: row.facts.time || ""
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.labelSmall
                        color: Theme.onSurfaceVariant
                    }
                    Icon {
                        objectName: "ackMark"
                        visible: row.outgoing
                        size: 14
                        glyph: row.ackGlyph(row.facts.ack)
                        color: row.ackColour(row.facts.ackColour)
                        property int state: row.ackState
                        ToolTip.visible: ackHover.hovered
                        ToolTip.text: row.facts.ackHint || ""
                        HoverHandler { id: ackHover }
                    }
                }
            }

        }

        NodeAvatar {
            objectName: "bubbleAvatar"
            visible: !!row.facts.showAvatar
            x: 12 - swipe.offset
            y: bubble.y + bubble.height - height
            size: 36
            nodeNum: row.fromNum
            shortName: visible ? ChatUi.nodeShortName(row.fromNum) : ""
        }

        // Swipe to reply: the bubble follows a leftward drag; let go far enough, it answers.
        SwipeTracker { id: swipe }
        QtObject {
            id: springer
            property real progress: 0
            onProgressChanged: swipe.springBack(progress)
        }
        NumberAnimation {
            id: springBack
            target: springer
            property: "progress"
            from: 0
            to: 1
            duration: 180
        }
        // A press on a thumbnail or a reaction chip is theirs, not the bubble's.
        function takesTap(px, py) {
            for (const item of [images, chips]) {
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

        Rectangle {
            objectName: "swipeReplyIcon"
            visible: swipe.offset > 0
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: bubble.verticalCenter
            width: 32
            height: 32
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
                springBack.stop()
                swipe.press(mouse.x + x, mouse.y + y)
            }
            onPressAndHold: function(mouse) {
                if (swipe.dragging)
                    return
                swipe.release()
                list.openMenu(row.packetId)
            }
            onPositionChanged: function(mouse) { swipe.move(mouse.x + x, mouse.y + y) }
            onReleased: finish()
            onCanceled: finish()
            function finish() {
                if (swipe.release())
                    row.reply()
                springer.progress = 0
                springBack.restart()
            }
        }
    }
}
