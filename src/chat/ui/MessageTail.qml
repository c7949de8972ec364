import QtQuick
import TarvoltMesh.Chat

// The rare parts below a message's text: the previews of its pictures and its reaction chips.
Column {
    id: tail

    // The picture addresses of the body, in order.
    property var addresses: []
    // The reactions as the chips show them.
    property var reactions: []
    property bool outgoing: false
    // A thumbnail opened, a reaction chip tapped.
    signal openImage(string address)
    signal reactionTapped(string emoji)
    readonly property MessageImages images: images
    readonly property ReactionChips chips: chips
    // The width the thumbnails and the chips ask of the bubble.
    readonly property real wantedWidth: Math.max(images.wantedWidth, chips.wantedWidth)

    spacing: 2
    MessageImages {
        id: images
        width: parent.width
        addresses: tail.addresses
        onOpen: function(address) { tail.openImage(address) }
    }
    ReactionChips {
        id: chips
        width: parent.width
        outgoing: tail.outgoing
        model: tail.reactions
        onTapped: function(emoji) { tail.reactionTapped(emoji) }
    }
}
