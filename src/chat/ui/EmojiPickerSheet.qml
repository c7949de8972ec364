import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Chat

// The full emoji picker: a bottom sheet with the category bar, the grid of emoji and a bottom bar
// whose button opens the search. Choosing an emoji closes the sheet and hands it to `picked`;
// a long press or a right click on an emoji with skin tones offers its variants. Dismissing the
// sheet hands over nothing.
KitSheet {
    id: sheet

    signal picked(string emoji)

    readonly property alias model: emojiModel
    // True while the grid glides to a category picked on the bar.
    readonly property bool jumping: scroll.running
    property bool searchOpen: false

    objectName: "emojiPicker"
    contentPadding: 0

    onAboutToShow: {
        searchOpen = false
        searchField.text = ""
        emojiModel.reset()
        scroll.stop()
        grid.contentY = grid.originY
    }
    onClosed: tonePopup.close()

    function pick(emoji) {
        if (!emoji)
            return
        tonePopup.close()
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
        width: parent ? parent.width : 0
        height: 320

        ColumnLayout {
            anchors.fill: parent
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
                        Item {
                            required property int index
                            required property var modelData
                            x: index * categoryBar.cell
                            width: categoryBar.cell
                            height: 46
                            IconButton {
                                objectName: "emojiCategory_" + modelData.key
                                anchors.centerIn: parent
                                icon.name: sheet.categoryGlyph(modelData.key)
                                glyphSize: 22
                                tint: emojiModel.category === index ? Theme.primary : Theme.onSurfaceVariant
                                hint: modelData.title
                                onClicked: sheet.showCategory(index)
                            }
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
                    SearchField {
                        id: searchField
                        objectName: "emojiSearchField"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 40
                        placeholderText: "Поиск"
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
                    Accessible.onPressAction: sheet.pick(cell.emoji)

                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 2
                        radius: 8
                        color: Theme.onSurface
                        objectName: "hoverLayer"
                        // The pointer over the skin tones is over them only, not the cells below.
                        opacity: tap.pressed || (hover.hovered && !tonePopup.visible) ? 0.08 : 0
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
                    // Only while the cell stands in an open picker: a closing picker, or a cell let
                    // go by the grid, leaves the window with its hover mark still set.
                    Loader {
                        id: tip
                        readonly property bool wanted: hover.hovered && sheet.opened && cell.Window.window !== null
                                                       && !tonePopup.visible && cell.name !== ""
                        active: wanted
                        sourceComponent: KitToolTip {
                            parent: cell
                            text: cell.name
                            delay: 800
                            // Hidden at once, not only when the Loader gets to deleting it: its
                            // delay must not run out over a cell that has left the window.
                            visible: tip.wanted
                        }
                    }
                    TapHandler {
                        id: tap
                        enabled: cell.emoji !== ""
                        onTapped: sheet.pick(cell.emoji)
                        onLongPressed: if (cell.tones.length > 0) tonePopup.offer(cell)
                    }
                    TapHandler {
                        enabled: cell.emoji !== ""
                        acceptedButtons: Qt.RightButton
                        onTapped: if (cell.tones.length > 0) tonePopup.offer(cell)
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

    // The skin tones of one emoji, the emoji itself first, then light to dark: above its cell
    // when the grid has room there, else below it, never over the cell or the bar above the grid.
    Popup {
        id: tonePopup
        objectName: "emojiTones"
        parent: frame
        property var choices: []
        property Item cell: null
        padding: 4
        onClosed: cell = null
        function offer(item) {
            cell = item
            choices = [item.emoji].concat(item.tones)
            const at = item.mapToItem(frame, 0, 0)
            const gridTop = grid.mapToItem(frame, 0, 0).y
            const centre = at.x + item.width / 2
            x = Math.max(8, Math.min(frame.width - implicitWidth - 8, centre - implicitWidth / 2))
            const above = at.y - implicitHeight - 6
            y = above >= gridTop + 4 ? above : at.y + item.height + 6
            open()
        }
        background: Item {
            // A soft shadow, then the card.
            Rectangle {
                x: -1
                y: 2
                width: parent.width + 2
                height: parent.height + 2
                radius: 14
                color: Qt.rgba(0, 0, 0, Theme.dark ? 0.45 : 0.12)
            }
            Rectangle {
                y: 1
                width: parent.width
                height: parent.height + 1
                radius: 13
                color: Qt.rgba(0, 0, 0, Theme.dark ? 0.35 : 0.08)
            }
            Rectangle {
                objectName: "emojiTonesCard"
                anchors.fill: parent
                color: Theme.surfaceContainerHighest
                radius: 12
                border.color: Theme.outlineVariant
            }
        }
        contentItem: Row {
            Repeater {
                model: tonePopup.choices
                EmojiButton {
                    required property string modelData
                    objectName: "emojiTone"
                    width: 44
                    height: 44
                    emoji: modelData
                    emojiSize: 26
                    onClicked: sheet.pick(modelData)
                }
            }
        }
    }
}
