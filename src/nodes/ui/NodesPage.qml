import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Nodes

// The nodes tab: the search field, the filtered node list and, on a wide window, the chosen
// node's page beside it.
Page {
    id: page

    property var nodeNum
    property string address
    property bool hasBack: false

    readonly property bool wide: Kit.isWide(Window.width)
    readonly property bool hasNode: nodeNum !== undefined && nodeNum !== null

    NodeListController { id: listVm }

    title: listVm.title
    background: Rectangle { color: Theme.background }

    SplitView {
        anchors.fill: parent
        list: Component { NodeList {} }
        detail: page.hasNode && page.wide ? detailPane : null
        placeholder: Component {
            Rectangle {
                color: Theme.background
                EmptyState {
                    anchors.fill: parent
                    glyph: NodeGlyphs.touch
                    message: "Выберите ноду"
                }
            }
        }
    }

    Component {
        id: detailPane
        NodeDetailPage {
            nodeNum: page.nodeNum
            hasBack: false
        }
    }

    component NodeList: Page {
        // The list pane is announced by the list's title ("Ноды (N)").
        Accessible.name: listVm.title
        background: Rectangle { color: Theme.background }
        header: Column {
            AppBar {
                width: parent.width
                title: listVm.title
                hasBack: page.hasNode && !page.wide
                IconButton {
                    objectName: "filterButton"
                    hint: "Фильтры и сортировка"
                    icon.name: NodeGlyphs.filter
                    tint: Theme.onSurface
                    onClicked: filterSheet.open()
                    Rectangle {
                        visible: listVm.filterActive
                        width: 8; height: 8; radius: 4
                        color: Theme.error
                        x: parent.width - 14; y: 8
                    }
                }
                IconButton {
                    objectName: "layoutButton"
                    hint: "Вид строки ноды"
                    icon.name: Icons.settings
                    tint: Theme.onSurface
                    onClicked: layoutSheet.open()
                }
            }
            Item {
                width: parent.width
                height: 56
                SearchField {
                    id: search
                    objectName: "nodeSearch"
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    anchors.topMargin: 4
                    anchors.bottomMargin: 4
                    placeholderText: "Имя или !id"
                    // Anything typed, blanks too, can be cleared.
                    clearsBlanks: true
                    text: listVm.query
                    onTextEdited: listVm.query = text
                    onCleared: listVm.query = ""
                }
            }
        }

        BusySpinner {
            objectName: "nodesLoading"
            anchors.centerIn: parent
            width: 40
            height: 40
            running: listVm.loading
            visible: running
        }
        EmptyState {
            objectName: "nodesEmpty"
            anchors.fill: parent
            visible: listVm.emptyText !== ""
            glyph: listVm.error !== "" ? Icons.error : Icons.hub
            message: listVm.emptyText
        }
        ListView {
            id: list
            objectName: "nodeList"
            anchors.fill: parent
            clip: true
            visible: listVm.emptyText === ""
            model: listVm.nodes
            reuseItems: true
            // No rows built ahead beyond the view: rows the model inserts within that margin are
            // built in the same turn as those in view, so the first reading of the nodes, or new
            // nodes at the top pushing every row down, would build half a screenful more at once.
            // Scrolling reuses the rows that leave the view for those coming in.
            cacheBuffer: 0
            ScrollBar.vertical: ScrollBar {}
            delegate: NodeTile {
                required property var model
                width: ListView.view.width
                nodeNum: model.num
                selected: page.wide && page.hasNode && Number(page.nodeNum) === model.num
                tapAction: () => Navigation.openNode(model.num)
            }

            // A node opened from elsewhere (the map, a chat) is scrolled into view beside its page,
            // once: as soon as its row is in the list, and again only for another node. Rows not
            // built yet are placed by an estimate of their height, and a row built stands at its
            // height only once its layout has run, before the next frame is drawn: so the place is
            // checked at each of the next frames and taken again (a few times at most) until the
            // row is wholly in view. The user's own scrolling ends that.
            property var revealed: undefined
            property int revealTries: 0
            property bool revealing: false
            function rowInView(row) {
                const item = itemAtIndex(row)
                return item !== null && item.y >= contentY - 0.5 && item.y + item.height <= contentY + height + 0.5
            }
            function revealSelected() {
                if (!page.wide || !page.hasNode || !listVm.nodes || height <= 0)
                    return
                const num = Number(page.nodeNum)
                if (revealed === num)
                    return
                const row = listVm.nodes.rowOfNode(num)
                if (row < 0)
                    return
                // A row the user already sees stays where it is.
                if (!rowInView(row)) {
                    positionViewAtIndex(row, ListView.Center)
                    revealTries = 0
                    revealing = true
                }
                revealed = num
            }
            function checkRevealed() {
                if (!revealing)
                    return
                const row = revealed === Number(page.nodeNum) ? listVm.nodes.rowOfNode(revealed) : -1
                if (row < 0 || rowInView(row) || ++revealTries > 8) {
                    revealing = false
                    return
                }
                positionViewAtIndex(row, ListView.Center)
            }
            Connections {
                target: list.Window.window
                enabled: list.revealing
                // On the UI thread once the frame's layouts have run, before it is drawn.
                function onAfterAnimating() { list.checkRevealed() }
            }
            onMovementStarted: revealing = false
            onCountChanged: Qt.callLater(revealSelected)
            onHeightChanged: Qt.callLater(revealSelected)
            Component.onCompleted: Qt.callLater(revealSelected)
            Connections {
                target: page
                function onNodeNumChanged() { list.revealSelected() }
                function onWideChanged() { list.revealSelected() }
            }
        }
    }

    // The sheets, also for the screen tour.
    readonly property bool sheetOpen: filterSheet.position === 1 || layoutSheet.position === 1
    readonly property bool sheetVisible: filterSheet.visible || layoutSheet.visible
    function openFilterSheet() { filterSheet.open() }
    function openLayoutSheet() { layoutSheet.open() }
    function closeSheets() { filterSheet.close(); layoutSheet.close() }

    NodeFilterSheet { id: filterSheet }
    NodeLayoutSheet { id: layoutSheet }
}
