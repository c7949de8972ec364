import QtQuick
import TarvoltMesh.Kit
import TarvoltMesh.Chat

// The reply mark beside a bubble dragged to answer it.
Rectangle {
    objectName: "swipeReplyIcon"
    radius: 16
    color: Theme.surfaceContainerHighest
    Icon {
        anchors.centerIn: parent
        glyph: ChatGlyphs.reply
        size: 18
        color: Theme.onSurfaceVariant
    }
}
