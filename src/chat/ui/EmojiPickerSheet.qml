import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import TarvoltMesh
import TarvoltMesh.Chat

// The full emoji picker: a bottom sheet with the category bar, the grid of emoji and a bottom bar
// whose button opens the search. Choosing an emoji closes the sheet and hands it to `picked`;
// a long press or a right click on an emoji with skin tones offers its variants. Dismissing the
// sheet hands over nothing.
Drawer {
    id: sheet

    signal picked(string emoji)

    readonly property alias model: emojiModel
    // True while the grid glides to a category picked on the bar.
    readonly property bool jumping: scroll.running
    property bool searchOpen: false

    // The drawer spans the window, so that all the page above it is dimmed; the sheet itself
    // stands in its middle, at most 640 wide.
    readonly property real sheetWidth: Math.min(width, 640)

    objectName: "emojiPicker"
    // Popups stand in the window's overlay, outside the page's Material settings.
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.primary
    Material.primary: Theme.primary
    Material.foreground: Theme.onSurface
    // The page behind is darkened in every theme (the dark style's own dim would lighten it).
    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.4)
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }
    edge: Qt.BottomEdge
    modal: true
    // Opened by the program only: a drag up from the window's bottom edge must not open it.
    dragMargin: 0
    width: parent ? parent.width : 640
    height: 24 + 320
    background: Item {
        // A press beside the sheet dismisses it, as one on the dimmed page does.
        MouseArea {
            anchors.fill: parent
            onPressed: mouse => {
                if (Math.abs(mouse.x - width / 2) > sheet.sheetWidth / 2)
                    sheet.close()
                else
                    mouse.accepted = false
            }
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: sheet.sheetWidth
            height: parent.height
            color: Theme.surfaceContainerLow
            radius: 28
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: parent.radius; color: parent.color }
        }
    }

    onAboutToShow: {
        searchOpen = false
        searchField.text = ""
        emojiModel.reset()
        scroll.stop()
        grid.contentY = grid.originY
    }
    onClosed: tones.close()

    function pick(emoji) {
        if (!emoji)
            return
        tones.close()
        close()
        picked(emoji)
    }
    function openSearch() {
        searchOpen = true
        searchField.forceActiveFocus()
    }
    function closeSearch() {
        searchField.text = ""
        searchOpen = false
        grid.contentY = grid.originY
    }
    // Scrolls the grid to a category's first row.
    function showCategory(category) {
        const row = emojiModel.firstRowOf(category)
        if (row < 0)
            return
        emojiModel.category = category
        const end = Math.max(0, grid.contentHeight - grid.height)
        scroll.stop()
        scroll.from = grid.contentY
        scroll.to = grid.originY + Math.min(Math.floor(row / emojiModel.columns) * grid.cellHeight, end)
        scroll.start()
    }
    function categoryGlyph(key) {
        switch (key) {
        case "smileys": return "\uea22"
        case "people": return "\uea1d"
        case "animals": return "\uea1c"
        case "food": return "\uea1b"
        case "travel": return "\uea1f"
        case "activities": return "\uea23"
        case "objects": return "\uea24"
        case "symbols": return "\uea1e"
        default: return "\uea1a"
        }
    }

    EmojiPickerModel { id: emojiModel }

    Item {
        id: frame
        anchors.horizontalCenter: parent.horizontalCenter
        width: sheet.sheetWidth
        height: parent.height

        Rectangle {
            y: 12
            anchors.horizontalCenter: parent.horizontalCenter
            width: 32
            height: 4
            radius: 2
            color: Theme.onSurfaceVariant
            opacity: 0.4
        }

        ColumnLayout {
            y: 24
            width: parent.width
            height: 320
            spacing: 0

            // The category bar, or the search field while searching.
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 46

                Item {
                    id: categoryBar
                    objectName: "emojiCategories"
                    anchors.fill: parent
                    visible: !sheet.searchOpen
                    readonly property real cell: width / Math.max(1, emojiModel.categories.length)

                    Repeater {
                        model: emojiModel.categories
                        ToolButton {
                            required property int index
                            required property var modelData
                            objectName: "emojiCategory_" + modelData.key
                            x: index * categoryBar.cell
                            width: categoryBar.cell
                            height: 46
                            contentItem: Icon {
                                glyph: sheet.categoryGlyph(modelData.key)
                                size: 22
                                color: emojiModel.category === index ? Theme.primary : Theme.onSurfaceVariant
                                Behavior on color { ColorAnimation { duration: 300 } }
                            }
                            ToolTip.visible: hovered
                            ToolTip.delay: 600
                            ToolTip.text: modelData.title
                            Accessible.name: modelData.title
                            onClicked: sheet.showCategory(index)
                        }
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Theme.outlineVariant
                    }
                    Rectangle {
                        objectName: "emojiCategoryIndicator"
                        anchors.bottom: parent.bottom
                        x: emojiModel.category * categoryBar.cell
                        width: categoryBar.cell
                        height: 2
                        color: Theme.primary
                        Behavior on x { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
                    }
                }

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 4
                    anchors.rightMargin: 12
                    visible: sheet.searchOpen
                    spacing: 4
                    IconButton {
                        objectName: "emojiSearchBack"
                        icon.name: ChatGlyphs.arrowBack
                        tint: Theme.onSurfaceVariant
                        Accessible.name: "Назад"
                        onClicked: sheet.closeSearch()
                    }
                    TextField {
                        id: searchField
                        objectName: "emojiSearchField"
                        Layout.fillWidth: true
                        placeholderText: "Поиск"
                        background: null
                        font.pixelSize: Theme.bodyLarge
                        onTextChanged: {
                            emojiModel.query = text
                            grid.positionViewAtBeginning()
                        }
                        // Enter takes the best match.
                        Keys.onReturnPressed: sheet.pick(emojiModel.emojiAt(0))
                        Keys.onEnterPressed: sheet.pick(emojiModel.emojiAt(0))
                    }
                }
            }

            GridView {
                id: grid
                objectName: "emojiGrid"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: emojiModel
                cellWidth: Math.floor(width / emojiModel.columns)
                cellHeight: Math.min(cellWidth, 44)
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                // The category bar follows the scrolling, not the animated jumps it asked for.
                onContentYChanged: {
                    if (scroll.running || emojiModel.searching)
                        return
                    const category = emojiModel.categoryAt(indexAt(cellWidth / 2, contentY + 1))
                    if (category >= 0)
                        emojiModel.category = category
                }

                NumberAnimation {
                    id: scroll
                    target: grid
                    property: "contentY"
                    duration: 300
                    easing.type: Easing.InOutQuad
                }

                delegate: Item {
                    id: cell
                    required property int index
                    required property string emoji
                    required property string name
                    required property var tones

                    width: grid.cellWidth
                    height: grid.cellHeight
                    Accessible.role: Accessible.Button
                    Accessible.name: name
                    Accessible.ignored: emoji === ""

                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 2
                        radius: 8
                        color: Theme.onSurface
                        opacity: hover.hovered || tap.pressed ? 0.08 : 0
                        visible: cell.emoji !== ""
                    }
                    Text {
                        id: glyph
                        anchors.centerIn: parent
                        text: EmojiFont.shown(cell.emoji)
                        textFormat: Text.PlainText
                        font.family: EmojiFont.family
                        font.pixelSize: Math.min(30, Math.round(grid.cellHeight * 0.68))
                    }
                    // Emoji with skin tones carry a small mark at their lower right.
                    Item {
                        visible: cell.tones.length > 0
                        anchors.left: glyph.right
                        anchors.bottom: glyph.bottom
                        width: 5
                        height: 5
                        clip: true
                        Rectangle {
                            width: 8
                            height: 8
                            x: 1
                            y: 1
                            rotation: 45
                            color: Theme.onSurfaceVariant
                            opacity: 0.6
                        }
                    }

                    HoverHandler {
                        id: hover
                        enabled: cell.emoji !== ""
                    }
                    ToolTip.visible: hover.hovered && cell.name !== ""
                    ToolTip.delay: 800
                    ToolTip.text: cell.name
                    TapHandler {
                        id: tap
                        enabled: cell.emoji !== ""
                        onTapped: sheet.pick(cell.emoji)
                        onLongPressed: if (cell.tones.length > 0) tones.offer(cell)
                    }
                    TapHandler {
                        enabled: cell.emoji !== ""
                        acceptedButtons: Qt.RightButton
                        onTapped: if (cell.tones.length > 0) tones.offer(cell)
                    }
                }

                Label {
                    anchors.centerIn: parent
                    visible: emojiModel.searching && emojiModel.count === 0
                    text: "Ничего не найдено"
                    color: Theme.onSurfaceVariant
                    font.pixelSize: Theme.bodyMedium
                }
            }

            // The bottom bar: the search button.
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 44
                visible: !sheet.searchOpen
                IconButton {
                    objectName: "emojiSearchButton"
                    x: 4
                    anchors.verticalCenter: parent.verticalCenter
                    icon.name: ChatGlyphs.search
                    tint: Theme.onSurfaceVariant
                    hint: "Поиск"
                    Accessible.name: "Поиск"
                    onClicked: sheet.openSearch()
                }
            }
        }

    }

    // The skin tones of one emoji, above its cell: the emoji itself, then light to dark.
    Popup {
        id: tones
        objectName: "emojiTones"
        parent: sheet.contentItem
        property var choices: []
        padding: 4
        function offer(item) {
            choices = [item.emoji].concat(item.tones)
            const at = item.mapToItem(sheet.contentItem, item.width / 2, 0)
            const left = (sheet.width - sheet.sheetWidth) / 2
            x = Math.max(left + 4, Math.min(left + sheet.sheetWidth - implicitWidth - 4, at.x - implicitWidth / 2))
            y = Math.max(4, at.y - implicitHeight - 4)
            open()
        }
        background: Rectangle {
            color: Theme.surfaceContainerHighest
            radius: 12
            border.color: Theme.outlineVariant
        }
        contentItem: Row {
            Repeater {
                model: tones.choices
                ToolButton {
                    required property string modelData
                    width: 44
                    height: 44
                    text: EmojiFont.shown(modelData)
                    font.family: EmojiFont.family
                    font.pixelSize: 26
                    onClicked: sheet.pick(modelData)
                }
            }
        }
    }
}
