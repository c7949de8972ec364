import QtQuick
import TarvoltMesh.Kit
import TarvoltMesh.Chat

// Below the oldest loaded message while older ones can be had: "Загрузить ещё", or a spinner
// while a page loads.
Item {
    id: footer

    property ConversationController conversation
    // The messages the feed returned before any filter: paging counts these.
    property int feedCount: 0
    property bool shown: false

    height: shown ? 56 : 0
    visible: height > 0
    BusySpinner {
        objectName: "feedLoading"
        anchors.centerIn: parent
        visible: !!footer.conversation && footer.conversation.loading
        running: visible
        width: 28
        height: 28
    }
    TextButton {
        objectName: "loadMore"
        anchors.centerIn: parent
        visible: !footer.conversation || !footer.conversation.loading
        text: "Загрузить ещё"
        onClicked: footer.conversation.loadMore(footer.feedCount)
    }
}
