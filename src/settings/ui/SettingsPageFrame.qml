import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit

// The frame of an application settings page: the app bar with the link badge and a centred,
// scrolling column of cards.
Page {
    id: page

    property string address
    property bool hasBack: true
    default property alias cards: flick.content
    property alias barActions: bar.actions

    background: Rectangle { color: Theme.background }

    header: AppBar {
        id: bar
        title: page.title
        hasBack: page.hasBack
    }

    PageScroll {
        id: flick
        objectName: "pageScroll"
        spacing: 20
    }
}
