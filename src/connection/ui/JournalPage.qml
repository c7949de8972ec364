import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Connection

// The journal of the run, oldest line first: connection events, received frames, the radio's own
// log and service messages. The list follows new lines while it is scrolled to the end.
Page {
    id: page

    property string address
    property bool hasBack: true
    // On while the list keeps to the newest line.
    property alias follow: follower.follow

    title: "Журнал"

    JournalModel {
        id: journal
        objectName: "journalModel"
    }

    // When the list keeps to its end: the user's scrolling reaches it below, never the list's own
    // jumps to the end.
    JournalFollow {
        id: follower
        objectName: "journalFollow"
        onJumpToEnd: Qt.callLater(page.jumpToEnd)
    }

    header: AppBar {
        title: page.title
        hasBack: page.hasBack
        scrolled: !lines.atYBeginning

        IconButton {
            objectName: "copyJournal"
            icon.name: ConnectionGlyphs.copy
            tint: Theme.onSurface
            hint: "Копировать"
            onClicked: {
                journal.copyAll()
                Toasts.success("Журнал скопирован")
            }
        }
        IconButton {
            objectName: "sendReport"
            icon.name: ConnectionGlyphs.report
            tint: Theme.onSurface
            hint: "Отправить отчёт"
            onClicked: Navigation.replace("/settings/report")
        }
        IconButton {
            objectName: "clearJournal"
            icon.name: ConnectionGlyphs.deleteIcon
            tint: Theme.onSurface
            hint: "Очистить"
            onClicked: journal.clear()
        }
    }

    background: Rectangle { color: Theme.background }

    // Where the list stands and how far it goes, below its first line's top.
    function scrollPosition() {
        return lines.contentY - lines.originY
    }
    function scrollEnd() {
        return lines.contentHeight - lines.height
    }

    // Never while the user scrolls: a new line must not cut a flick short.
    function jumpToEnd() {
        if (follower.follow && !follower.scrolling && lines.count > 0)
            lines.positionViewAtEnd()
    }

    // The selected text, kept in C++: any span from a character of one line to a character of
    // another, from press to drag, with Shift and a click or the arrow keys, or all at once;
    // copied as plain text.
    JournalSelection {
        id: selection
        objectName: "journalSelection"
        model: journal
    }

    function copySelection() {
        selection.copy()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The lines, oldest at the top, each a row built as it scrolls into view.
        ListView {
            id: lines
            objectName: "journalList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: journal
            boundsBehavior: Flickable.StopAtBounds
            // A line scrolled out of view is kept and shows the next line scrolled in.
            reuseItems: true
            // The keys below move the selection; the list is not the one to move its own current row.
            keyNavigationEnabled: false
            // No current row either: the view would give it the focus, which stays with the list.
            currentIndex: -1
            activeFocusOnTab: true
            // 4 px above the first line and below the last (part of the content, so that the
            // end of the list is its last line's end).
            header: Item { width: 1; height: 4 }
            footer: Item { width: 1; height: 4 }
            // Above the pointer's area below, so that it can be dragged; dragging it is the user's
            // scrolling.
            ScrollBar.vertical: ScrollBar {
                objectName: "journalScrollBar"
                z: 3
                onPressedChanged: pressed ? follower.scrollStarted(page.scrollPosition(), page.scrollEnd())
                                          : follower.scrollEnded(page.scrollPosition(), page.scrollEnd())
            }
            Accessible.role: Accessible.List
            Accessible.name: page.title
            Accessible.description: selection.hasSelection
                                    ? "Выделено строк: " + (selection.lastRow - selection.firstRow + 1) : ""

            delegate: JournalLineText {
                width: ListView.view.width
                selectedFrom: selection.span.startIn(index)
                selectedTo: selection.span.endIn(index)
                caret: lines.activeFocus && selection.currentRow === index ? selection.currentColumn : -1
            }

            // Brings the keys' row into view: a scroll of the user's.
            function showCurrent() {
                if (selection.currentRow < 0)
                    return
                const from = page.scrollPosition()
                positionViewAtIndex(selection.currentRow, ListView.Contain)
                if (page.scrollPosition() === from)
                    return
                follower.scrollStarted(from, page.scrollEnd())
                follower.scrollEnded(page.scrollPosition(), page.scrollEnd())
            }
            // Rows that fill the view, for a page up or down.
            function pageRows() {
                const item = itemAtIndex(Math.max(0, indexAt(width / 2, contentY + 1)))
                return Math.max(1, Math.floor(height / Math.max(1, item ? item.height : 20)) - 1)
            }

            Keys.onPressed: event => {
                const extend = (event.modifiers & Qt.ShiftModifier) !== 0
                if (event.matches(StandardKey.Copy)) {
                    page.copySelection()
                } else if (event.matches(StandardKey.SelectAll)) {
                    selection.selectAll()
                } else if (event.key === Qt.Key_Escape && selection.hasSelection) {
                    selection.collapse()
                } else if (event.key === Qt.Key_Left || event.key === Qt.Key_Right) {
                    selection.moveBy(event.key === Qt.Key_Left ? -1 : 1, extend)
                    showCurrent()
                } else if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
                    selection.moveLines(event.key === Qt.Key_Up ? -1 : 1, extend)
                    showCurrent()
                } else if (event.key === Qt.Key_PageUp || event.key === Qt.Key_PageDown) {
                    selection.moveLines(event.key === Qt.Key_PageUp ? -pageRows() : pageRows(), extend)
                    showCurrent()
                } else if (event.key === Qt.Key_Home) {
                    selection.moveToStart(extend)
                    showCurrent()
                } else if (event.key === Qt.Key_End) {
                    selection.moveToEnd(extend)
                    showCurrent()
                } else if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && extend)) {
                    const item = itemAtIndex(selection.currentRow)
                    const at = item ? lines.mapFromItem(item, 16, item.height) : Qt.point(16, 16)
                    copyMenu.popup(lines, at.x, at.y)
                } else {
                    return
                }
                event.accepted = true
            }

            // Over the view, not in its scrolling content.
            FocusRing { parent: lines; z: 2; visible: lines.activeFocus && !selection.hasSelection; gap: -2 }

            JournalPointer {
                list: lines
                textSelection: selection
                onMenuAsked: (x, y) => copyMenu.popup(lines, x, y)
                onEdgeScrollStarted: follower.scrollStarted(page.scrollPosition(), page.scrollEnd())
                onEdgeScrollEnded: follower.scrollEnded(page.scrollPosition(), page.scrollEnd())
            }

            // The usual copy menu.
            KitMenu {
                id: copyMenu
                objectName: "journalCopyMenu"
                KitMenuItem {
                    objectName: "journalCopySelection"
                    text: "Копировать"
                    enabled: selection.hasSelection
                    onTriggered: page.copySelection()
                }
                KitMenuItem {
                    objectName: "journalSelectAll"
                    text: "Выделить всё"
                    onTriggered: {
                        selection.selectAll()
                        lines.forceActiveFocus()
                    }
                }
            }

            onCountChanged: follower.contentChanged()
            // Rows built late settle their heights after the jump: keep to the end meanwhile.
            onContentHeightChanged: follower.contentChanged()
            onHeightChanged: follower.contentChanged()
            // A drag, a flick, the wheel.
            onMovementStarted: follower.scrollStarted(page.scrollPosition(), page.scrollEnd())
            onMovementEnded: follower.scrollEnded(page.scrollPosition(), page.scrollEnd())
            // Counts only while the user scrolls (the jump to the end is not the user's).
            onContentYChanged: follower.scrolledTo(page.scrollPosition(), page.scrollEnd())
            Component.onCompleted: Qt.callLater(page.jumpToEnd)
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: chips.implicitHeight + 16
            color: Theme.surfaceContainer

            Row {
                id: chips
                anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                spacing: 8
                ChoiceChip {
                    objectName: "nodeOnlyChip"
                    text: "Только лог ноды"
                    chosen: journal.nodeOnly
                    onClicked: journal.nodeOnly = !journal.nodeOnly
                }
                ChoiceChip {
                    objectName: "followChip"
                    text: "Следить"
                    chosen: follower.follow
                    onClicked: follower.follow = !follower.follow
                }
            }
        }
    }
}
