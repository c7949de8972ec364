import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import TarvoltMesh.Kit

// The bar at the top of every screen: an optional back arrow, the title, the screen's own
// actions and, last, the link badge. While the page's content is scrolled under it (`scrolled`),
// the bar takes a raised tone and a divider parts it from the content.
ToolBar {
    id: bar

    property string title
    property bool hasBack: false
    property bool scrolled: false
    // What the back arrow does instead of going back in the router (e.g. closing a full-screen view).
    property var backAction: null
    // The screen's own actions, placed before the link badge.
    default property alias actions: actionRow.data
    // A mark that stands before the title (a conversation's lock), 8 pixels from it; none when null.
    property Component leading: null
    // Whether a title too long for one line may wrap to two smaller lines; false keeps it on one
    // line at the large size, cut with an ellipsis.
    property bool wrapsTitle: true

    Material.background: scrolled && !Theme.black ? Theme.surfaceContainer : Theme.background
    Material.foreground: Theme.onSurface
    Material.elevation: 0
    implicitHeight: 64

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: bar.hasBack ? 4 : 16
        spacing: 4

        // Made only on a page that goes back.
        Loader {
            active: bar.hasBack
            visible: active
            sourceComponent: IconButton {
                objectName: "backButton"
                icon.name: Icons.arrowBack
                tint: Theme.onSurface
                hint: "Назад"
                onClicked: bar.backAction ? bar.backAction() : Navigation.back()
            }
        }

        Loader {
            objectName: "appBarLeading"
            active: bar.leading !== null
            visible: active
            Layout.alignment: Qt.AlignVCenter
            Layout.leftMargin: bar.hasBack ? 4 : 0
            Layout.rightMargin: 4
            sourceComponent: bar.leading
        }

        // A title too long for one line at the large size (a narrow window) takes the smaller
        // title size and up to two lines, broken between words, so that it stays readable whole
        // (unless the screen keeps it on one line).
        KitText {
            id: titleLabel
            objectName: "appBarTitle"
            Layout.fillWidth: true
            readonly property string fullText: bar.title
            readonly property bool compact: bar.wrapsTitle && largeTitle.advanceWidth > width
            text: fullText
            textFormat: Text.PlainText
            wrapMode: compact ? Text.WordWrap : Text.NoWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            lineHeight: compact ? 0.95 : 1
            font.pixelSize: compact ? Theme.titleMedium : Theme.titleLarge
            color: Theme.onSurface
            Accessible.name: fullText

            TextMetrics {
                id: largeTitle
                font.family: titleLabel.font.family
                font.weight: titleLabel.font.weight
                font.pixelSize: Theme.titleLarge
                text: titleLabel.fullText
            }
        }

        Row {
            id: actionRow
            Layout.alignment: Qt.AlignVCenter
            spacing: 4
        }

        LinkBadgeSlot {
            Layout.alignment: Qt.AlignVCenter
        }
    }

    Rectangle {
        objectName: "appBarDivider"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 1
        visible: bar.scrolled
        color: Theme.outlineVariant
    }
}
