import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import TarvoltMesh

// The bar at the top of every screen: an optional back arrow, the title, the screen's own
// actions and, last, the link badge.
ToolBar {
    id: bar

    property string title
    property bool hasBack: false
    // The screen's own actions, placed before the link badge.
    default property alias actions: actionRow.data

    Material.background: Theme.background
    Material.foreground: Theme.onSurface
    Material.elevation: 0
    implicitHeight: 64

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: bar.hasBack ? 4 : 16
        spacing: 4

        ToolButton {
            objectName: "backButton"
            visible: bar.hasBack
            contentItem: Icon { glyph: Icons.arrowBack; color: Theme.onSurface }
            onClicked: AppRouter.back()
        }

        Label {
            objectName: "appBarTitle"
            Layout.fillWidth: true
            text: bar.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: Theme.titleLarge
            color: Theme.onSurface
        }

        Row {
            id: actionRow
            Layout.alignment: Qt.AlignVCenter
            spacing: 4
        }

        LinkBadge {
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
