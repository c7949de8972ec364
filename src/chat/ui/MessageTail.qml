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
    // The space the bubble's column already leaves above the tail: the thumbnails and the chips
    // each stand 4 px below what precedes them, that space included.
    property real gapAbove: 0

    spacing: 0
    MessageImages {
        id: images
        topPadding: visible ? 4 - tail.gapAbove : 0
        width: parent.width
        addresses: tail.addresses
        onOpen: function(address) { tail.openImage(address) }
    }
    ReactionChips {
        id: chips
        topPadding: visible ? (images.visible ? 4 : 4 - tail.gapAbove) : 0
        width: parent.width
        outgoing: tail.outgoing
        model: tail.reactions
        onTapped: function(emoji) { tail.reactionTapped(emoji) }
    }
}
