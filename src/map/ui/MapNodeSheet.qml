import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit

// A sheet from the bottom listing nodes: the search (with its field) or the nodes under a tap.
// A row opens its node; Esc, a press outside or a pull on the handle close the sheet.
KitSheet {
    id: sheet

    property string heading
    property bool searching: false
    property var rows: []
    property string emptyText
    signal chosen(double num)
    signal queryEdited(string text)

    // The list's own height: the search keeps one height while its results change; the nodes
    // under a tap take what they need, up to most of the window.
    readonly property real windowHeight: parent ? parent.height : 600
    readonly property real listHeight: searching ? Math.max(120, Math.round(windowHeight * 0.6) - 112)
                                                 : Math.max(60, Math.min(rows.length * 60, windowHeight * 0.85 - 96))

    function openWith(list) {
        rows = list
        open()
    }

    // Each search starts with an empty field.
    onAboutToShow: if (searching) field.clear()
    onOpened: if (searching) field.forceActiveFocus()

    Label {
        visible: !sheet.searching
        width: parent.width
        text: sheet.heading
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: Theme.titleMedium
        font.weight: Font.Medium
        color: Theme.onSurface
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    SearchField {
        id: field
        objectName: "mapSearchField"
        visible: sheet.searching
        width: parent.width
        placeholderText: "Имя или id ноды"
        onTextChanged: sheet.queryEdited(text)
    }
    KitText {
        objectName: "mapSearchNothing"
        visible: sheet.searching && field.text.trim().length > 0 && sheet.rows.length === 0
        width: parent.width
        topPadding: 16
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "Не найдено среди нод на карте"
        color: Theme.onSurfaceVariant
    }
    ListView {
        id: list
        objectName: "mapSheetList"
        x: -sheet.contentPadding
        width: sheet.width
        height: sheet.listHeight
        clip: true
        model: sheet.rows
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        delegate: MeshTile {
            id: row
            required property var modelData
            width: ListView.view.width
            title: modelData.longName
            subtitle: modelData.nodeId
            leading: Component {
                NodeAvatar {
                    size: 40
                    nodeNum: row.modelData.num
                    shortName: row.modelData.shortName
                }
            }
            tapAction: () => {
                sheet.close()
                sheet.chosen(row.modelData.num)
            }
        }
    }
}
