import QtQuick
import TarvoltMesh.Chat

// What the message list shows counts as read: the newest message at least partly on screen moves
// the conversation's read mark, which only moves forward (the list reports when it stops moving
// and when rows arrive, leave or change). Where the chat is left (the newest message on screen and
// the distance below it) is kept for coming back.
QtObject {
    id: reading

    required property ListView list
    required property FeedFilterModel shownFeed
    required property FeedScroll scroller

    // The newest message whose bubble is at least partly on screen; -1 for none.
    function newestOnScreen() {
        if (list.count === 0 || list.height <= 0)
            return -1
        const row = list.builtRow(true)
        if (row < 0)
            return -1
        const item = list.itemAtIndex(row)
        // Only the chips above its bubble may show at the bottom edge.
        if (item && item.y + item.bubbleY >= list.contentY + list.height)
            return row + 1 < list.count ? row + 1 : -1
        return row
    }
    function reportSeen() {
        if (!list.reporting || !list.conversation || !list.entered())
            return
        const row = newestOnScreen()
        if (row < 0)
            return
        const mark = shownFeed.readMark(row)
        if (!isNaN(mark.getTime()))
            list.conversation.seen(mark)
    }
    function keepPlace() {
        const row = list.atBottom ? -1 : list.builtRow(true)
        const item = row >= 0 ? list.itemAtIndex(row) : null
        if (!item) {
            scroller.savePosition(list.chatId, 0, 0)
            return
        }
        scroller.savePosition(list.chatId, item.packetId,
                              list.contentY + list.height - (item.y + item.height))
    }
}
