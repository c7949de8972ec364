import QtQuick
import QtQuick.Controls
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
    spacing: 4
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
        feed.clearJump()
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

        width: list.width
        // Reactions are drawn on the message they answer, not as messages of their own.
        visible: row.emoji === 0
        readonly property bool firstUnread: list.firstUnread >= 0 && list.feed
                                            && list.feed.rowOfPacket(row.packetId) === list.firstUnread
        readonly property real dividerHeight: firstUnread ? 32 : 0
        height: visible ? bubble.height + 4 + dividerHeight : 0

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
            readonly property real maxWidth: Math.min(list.width * 0.78, 560)
            x: (row.outgoing ? list.width - width - 12 : 12) - swipe.offset
            // The widest line of the body decides, measured apart from the wrapped text itself.
            readonly property real bodyWidth: {
                let widest = 0
                for (const line of row.body.split("\n"))
                    widest = Math.max(widest, bodyMetrics.advanceWidth(line))
                return Math.ceil(widest) + 2
            }
            width: Math.min(maxWidth, Math.max(author.implicitWidth, bodyWidth, meta.implicitWidth) + 24)
            y: row.dividerHeight
            height: content.implicitHeight + 16
            radius: 16
            color: row.outgoing ? Theme.primaryContainer : Theme.surfaceContainerHigh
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
                    visible: !row.outgoing && !!list && !!list.conversation && !list.conversation.direct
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
                Row {
                    id: meta
                    anchors.right: parent.right
                    spacing: 4
                    Label {
                        text: Qt.formatTime(row.rxTime, "HH:mm")
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.labelSmall
                        color: Theme.onSurfaceVariant
                    }
                    Icon {
                        objectName: "ackMark"
                        visible: row.outgoing
                        size: 14
                        glyph: row.ackState === 2 ? ChatGlyphs.doneAll
                             : row.ackState === 1 ? ChatGlyphs.schedule
                             : row.ackState >= 3 ? ChatGlyphs.errorOutline : ChatGlyphs.done
                        color: row.ackState >= 3 ? Theme.error : Theme.onSurfaceVariant
                        property int state: row.ackState
                    }
                }
            }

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
            enabled: !!list.conversation && list.conversation.canWrite
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            preventStealing: swipe.dragging
            onPressed: function(mouse) {
                if (mouse.button === Qt.RightButton) {
                    row.reply()
                    return
                }
                springBack.stop()
                swipe.press(mouse.x + x, mouse.y + y)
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
