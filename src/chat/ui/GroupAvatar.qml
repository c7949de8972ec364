import QtQuick
import TarvoltMesh.Kit
import TarvoltMesh.Chat

// The sender's avatar beside the newest bubble of a group; kept, hidden, in the other rows, so that
// no row makes or drops one as it takes another message. A tap opens the sender's node page.
NodeAvatar {
    id: avatar

    // Whether the row shows it, and whose it is then.
    property bool shown: false
    property double node: 0
    property string name

    objectName: "bubbleAvatar"
    visible: shown
    size: 36
    TapHandler { onTapped: Navigation.openNode(avatar.node) }
    // A hidden avatar keeps its node and name: its colours are chosen and its text laid out again
    // only when it shows another one.
    Binding {
        target: avatar
        property: "nodeNum"
        value: avatar.node
        when: avatar.shown
        restoreMode: Binding.RestoreNone
    }
    Binding {
        target: avatar
        property: "shortName"
        value: avatar.name
        when: avatar.shown
        restoreMode: Binding.RestoreNone
    }
}
