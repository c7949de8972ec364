import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit

// The frame of an application settings page: the app bar with the link badge and a centred,
// scrolling column of cards.
Page {
    id: page

    property string address
    property bool hasBack: true
    default property alias cards: column.data
    property alias barActions: bar.actions

    background: Rectangle { color: Theme.background }

    header: AppBar {
        id: bar
        title: page.title
        hasBack: page.hasBack
    }

    Flickable {
        id: flick
        objectName: "pageScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        PageColumn {
            id: column
            flick: flick
            spacing: 20
        }
    }
}
