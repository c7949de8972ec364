import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Settings

// The results of the settings search in rank order, shown from the best one whenever the query
// changes; a tap opens the result's page at its top.
Item {
    id: view

    property var results

    // The row texts' fonts as a label on this page resolves them (the style's font at the kit's
    // sizes): the rows draw plain texts in exactly these fonts, without a styled label per text.
    Label {
        id: titleFont
        visible: false
        font.pixelSize: Theme.bodyLarge
    }
    Label {
        id: pathFont
        visible: false
        font.pixelSize: Theme.bodyMedium
    }
    // Builds the rows ahead of the first query, once: called a moment after the page is shown, or
    // when the search field takes the focus before that. The list lays out rows over the whole
    // index while this view is hidden, then lets them go into its pool of rows kept aside, where
    // the first query takes them as a further key does. Meanwhile the rows' letters are drawn out
    // of sight, so that the first query's frame finds their glyphs made.
    property bool warmed: false
    property bool queried: false
    function prepare() {
        if (warmed) return
        warmed = true
        // A query that came first has built the rows already.
        if (!results || results.searching) return
        results.holdEveryEntry(true)
        list.forceLayout()
        results.holdEveryEntry(false)
        list.forceLayout()
    }
    // On the page, not in this view (hidden while nothing is searched), clipped to nothing and
    // kept from screen readers: made at the preparation and let go a second later, when they have
    // been drawn (their glyphs stay in the window's glyph cache), or at the first query.
    property bool lettersDrawn: false
    Timer {
        interval: 1000
        running: letters.status === Loader.Ready
        onTriggered: view.lettersDrawn = true
    }
    Loader {
        id: letters
        parent: view.parent
        width: 0
        height: 0
        clip: true
        active: view.warmed && !view.queried && !view.lettersDrawn
        sourceComponent: Item {
            Text {
                text: view.results.letters
                textFormat: Text.PlainText
                font: titleFont.font
                Accessible.ignored: true
            }
            Text {
                text: view.results.letters
                textFormat: Text.PlainText
                font: pathFont.font
                Accessible.ignored: true
            }
        }
    }
    // The row's state layers over the surface: pressed or focused, and hovered.
    readonly property color strongTint: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.12)
    readonly property color hoverTint: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.08)

    Label {
        objectName: "nothingFound"
        anchors.centerIn: parent
        visible: view.results && view.results.nothingFound
        text: "Ничего не найдено"
        textFormat: Text.PlainText
        font.pixelSize: Theme.bodyLarge
        color: Theme.onSurfaceVariant
    }

    ListView {
        id: list
        objectName: "resultList"
        anchors.fill: parent
        anchors.topMargin: 8
        visible: count > 0
        clip: true
        model: view.results
        boundsBehavior: Flickable.StopAtBounds
        // A key changes which rows are shown: the rows that go are kept aside and take the
        // places of those that come, instead of being destroyed and built again.
        reuseItems: true
        ScrollBar.vertical: ScrollBar {}

        // Every new query shows its best matches: rows kept from the last query must not hold
        // the view where they were while better ones arrive above them.
        Connections {
            target: view.results
            function onQueryChanged() {
                view.queried = true
                list.positionViewAtBeginning()
            }
        }

        // A row of one untitled card, rounded above its first row and below its last: the
        // settings row's parts (title, path, chevron, the divider above all rows but the first)
        // drawn directly, without the layouts and loaders of a general row, since a query builds
        // a screenful of rows at once. Reached with Tab, opened with Enter, Space or a tap.
        delegate: rowDelegate
        Component {
            id: rowDelegate
            Item {
                id: result
                required property int index
                required property string title
                required property string path
                required property string shownPath
                required property string address
                readonly property bool isFirst: index === 0
                readonly property bool isLast: index === list.count - 1

                // Centred as the page's column, on a whole pixel.
                x: Math.max(16, Math.floor((list.width - width) / 2))
                width: Math.min(list.width - 32, Kit.pageColumnWidth)
                height: content.height

                Rectangle {
                    anchors.fill: parent
                    radius: result.isFirst || result.isLast ? Theme.cardRadius : 0
                    color: Theme.surfaceContainerLow
                }
                Rectangle {
                    visible: result.isFirst !== result.isLast
                    width: parent.width
                    height: parent.height / 2
                    y: result.isFirst ? parent.height / 2 : 0
                    color: Theme.surfaceContainerLow
                }
                // The divider above every row but the first, then the row. A positioner stacks them:
                // it follows a row's change of place (and so of height) on its next layout, after
                // the list has moved its rows.
                Column {
                    id: content
                    width: parent.width
                    Rectangle {
                        visible: !result.isFirst
                        x: 16
                        width: parent.width - 16
                        height: result.isFirst ? 0 : 1
                        color: Theme.outlineVariant
                    }
                    Item {
                        id: tile
                        objectName: "result_" + result.index
                        readonly property string title: result.title
                        readonly property real rowHeight: Math.max(texts.height, chevron.height)
                        width: parent.width
                        height: Math.max(56, rowHeight + 16)

                        activeFocusOnTab: true
                        Accessible.role: Accessible.Button
                        Accessible.name: result.title
                        Accessible.description: result.path
                        Accessible.focusable: true
                        Accessible.onPressAction: Navigation.replace(result.address)
                        Keys.onPressed: event => {
                            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                                Navigation.replace(result.address)
                                event.accepted = true
                            }
                        }

                        Rectangle {
                            anchors.fill: parent
                            color: tap.pressed ? view.strongTint
                                 : hover.hovered ? view.hoverTint
                                 : tile.activeFocus ? view.strongTint
                                 : "transparent"
                            // The keyboard focus: a ring inside the row.
                            Rectangle {
                                anchors { fill: parent; margins: 2 }
                                visible: tile.activeFocus
                                radius: 8
                                color: "transparent"
                                border.width: 2
                                border.color: Theme.primary
                            }
                        }
                        Item {
                            id: texts
                            x: 16
                            y: (tile.height - tile.rowHeight) / 2 + (tile.rowHeight - height) / 2
                            width: tile.width - 16 - 12 - 16 - chevron.width
                            height: titleLabel.implicitHeight + (pathLabel.visible ? 2 + pathLabel.height : 0)
                            // As wide as the texts' column (a row given another result lays its
                            // title out once, not again at the width of its new text).
                            Text {
                                id: titleLabel
                                objectName: "tileTitle"
                                width: texts.width
                                text: result.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font: titleFont.font
                                color: Theme.onSurface
                            }
                            // Wrapped as the kit's texts wrap: its hyphenated words kept whole.
                            Text {
                                id: pathLabel
                                objectName: "tileSubtitle"
                                visible: result.path !== ""
                                y: titleLabel.implicitHeight + 2
                                width: texts.width
                                text: result.shownPath
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                font: pathFont.font
                                color: Theme.onSurfaceVariant
                            }
                        }
                        Icon {
                            id: chevron
                            objectName: "chevron"
                            x: tile.width - 12 - width
                            y: (tile.height - tile.rowHeight) / 2 + (tile.rowHeight - height) / 2
                            width: implicitWidth
                            height: implicitHeight
                            glyph: Icons.chevronRight
                            color: Theme.onSurfaceVariant
                        }

                        HoverHandler { id: hover }
                        TapHandler {
                            id: tap
                            onTapped: Navigation.replace(result.address)
                        }
                    }
                }
            }
        }
    }
}
