import QtQuick
import QtQuick.Controls
import TarvoltMesh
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

    title: NodesUi.listTitle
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
        background: Rectangle { color: Theme.background }
        header: Column {
            AppBar {
                width: parent.width
                title: NodesUi.listTitle
                hasBack: page.hasNode && !page.wide
                ToolButton {
                    objectName: "filterButton"
                    ToolTip.text: "Фильтры и сортировка"
                    ToolTip.visible: hovered
                    contentItem: Icon { glyph: NodeGlyphs.filter; color: Theme.onSurface }
                    onClicked: filterSheet.open()
                    Rectangle {
                        visible: NodesUi.filter && NodesUi.filter.active
                        width: 8; height: 8; radius: 4
                        color: Theme.error
                        x: parent.width - 14; y: 8
                    }
                }
                ToolButton {
                    objectName: "layoutButton"
                    ToolTip.text: "Вид строки ноды"
                    ToolTip.visible: hovered
                    contentItem: Icon { glyph: Icons.settings; color: Theme.onSurface }
                    onClicked: layoutSheet.open()
                }
            }
            Item {
                width: parent.width
                height: 56
                TextField {
                    id: search
                    objectName: "nodeSearch"
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    anchors.topMargin: 4
                    anchors.bottomMargin: 4
                    placeholderText: "Имя или !id"
                    leftPadding: 40
                    rightPadding: 40
                    text: NodesUi.filter ? NodesUi.filter.query : ""
                    onTextEdited: if (NodesUi.filter) NodesUi.filter.query = text
                    Icon {
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: Icons.search
                        size: 20
                        color: Theme.onSurfaceVariant
                    }
                    ToolButton {
                        visible: search.text !== ""
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        ToolTip.text: "Очистить"
                        ToolTip.visible: hovered
                        contentItem: Icon { glyph: Icons.close; size: 20; color: Theme.onSurfaceVariant }
                        onClicked: if (NodesUi.filter) NodesUi.filter.query = ""
                    }
                }
            }
        }

        BusyIndicator {
            anchors.centerIn: parent
            running: NodesUi.nodes && !NodesUi.nodes.ready
            visible: running
        }
        EmptyState {
            objectName: "nodesEmpty"
            anchors.fill: parent
            visible: NodesUi.emptyText !== ""
            glyph: NodesUi.nodes && NodesUi.nodes.error !== "" ? Icons.error : Icons.hub
            message: NodesUi.nodes && NodesUi.nodes.error !== "" ? NodesUi.nodes.error : NodesUi.emptyText
        }
        ListView {
            id: list
            objectName: "nodeList"
            anchors.fill: parent
            clip: true
            visible: NodesUi.emptyText === ""
            model: NodesUi.nodes
            reuseItems: true
            ScrollBar.vertical: ScrollBar {}
            delegate: NodeTile {
                required property var model
                width: ListView.view.width
                nodeNum: model.num
                selected: page.wide && page.hasNode && Number(page.nodeNum) === model.num
                tapAction: () => page.wide ? AppRouter.go("/nodes/" + model.num) : AppRouter.push("/node/" + model.num)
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
