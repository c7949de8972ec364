import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Chat

// What a message opens over the window: its menu, who reacted to it, and a picture.
Item {
    id: sheets

    property var feed
    // The rows the list shows (the reactions are taken from them).
    property FeedFilterModel shownFeed
    property ConversationController conversation

    MessageMenuSheet {
        id: menuSheet
        parent: Overlay.overlay
        conversation: sheets.conversation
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

    ReactionsSheet {
        id: reactionsSheet
        parent: Overlay.overlay
        onRelayMapAsked: function(mirrorId) { ChatMedia.openRelayMap(mirrorId) }
    }
    function showReactions(packetId, emoji) { reactionsSheet.show(shownFeed, packetId, emoji) }

    ImageViewer { id: imageViewer }
    function showImage(address) { imageViewer.show(address) }
}
