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
    property bool follow: true

    title: "Журнал"

    JournalModel {
        id: journal
        objectName: "journalModel"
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
            icon.name: ConnectionGlyphs.bugReport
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

    function recomputeFollow() {
        const follows = journal.followsAt(lines.contentY - lines.originY, lines.contentHeight - lines.height)
        if (follows !== page.follow)
            page.follow = follows
    }

    // Never while the user moves the text: a new line must not cut a flick short.
    function jumpToEnd() {
        if (page.follow && !lines.moving && lines.contentHeight > lines.height)
            lines.contentY = lines.originY + lines.contentHeight - lines.height
    }

    // Rows of the model become the paragraphs of the one text below, so that a selection can
    // run across lines.
    JournalDocument {
        id: journalText
        objectName: "journalDocument"
        model: journal
        appColor: Theme.primary
        radioColor: Theme.onSurfaceVariant
        nodeColor: Theme.onSurface
        errorColor: Theme.error
        emojiFamily: Kit.colorEmojiFamily
        onLineCountChanged: Qt.callLater(page.jumpToEnd)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Flickable {
            id: lines
            objectName: "journalList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: textView.height
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            TextEdit {
                id: textView
                objectName: "journalText"
                width: lines.width
                leftPadding: 12
                rightPadding: 12
                topPadding: 4
                bottomPadding: 4
                textFormat: TextEdit.RichText
                readOnly: true
                selectByMouse: true
                selectByKeyboard: true
                persistentSelection: true
                activeFocusOnTab: true
                wrapMode: TextEdit.Wrap
                font.family: "DejaVu Sans Mono"
                font.pointSize: 12
                color: Theme.onSurface
                selectionColor: Theme.primaryContainer
                selectedTextColor: Theme.onPrimaryContainer
                Accessible.role: Accessible.EditableText
                Accessible.name: page.title
                Accessible.readOnly: true
                Accessible.multiLine: true
                // Handed over once the text item has set up its (empty) document.
                Component.onCompleted: journalText.document = textDocument

                function copySelection() {
                    journalText.copy(selectionStart, selectionEnd)
                }
                Keys.onPressed: event => {
                    if (event.matches(StandardKey.Copy)) {
                        copySelection()
                        event.accepted = true
                    } else if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
                        copyMenu.popup(textView, cursorRectangle.x, cursorRectangle.y + cursorRectangle.height)
                        event.accepted = true
                    }
                }
                // Keeps the end of the selection in view while it is made by keyboard.
                onCursorRectangleChanged: {
                    if (!activeFocus)
                        return
                    const r = cursorRectangle
                    if (r.y < lines.contentY)
                        lines.contentY = r.y
                    else if (r.y + r.height > lines.contentY + lines.height)
                        lines.contentY = r.y + r.height - lines.height
                }

                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: eventPoint => copyMenu.popup(textView, eventPoint.position.x, eventPoint.position.y)
                }

                // The usual copy menu.
                KitMenu {
                    id: copyMenu
                    objectName: "journalCopyMenu"
                    KitMenuItem {
                        objectName: "journalCopySelection"
                        text: "Копировать"
                        enabled: textView.selectionStart !== textView.selectionEnd
                        onTriggered: textView.copySelection()
                    }
                    KitMenuItem {
                        objectName: "journalSelectAll"
                        text: "Выделить всё"
                        onTriggered: {
                            textView.selectAll()
                            textView.forceActiveFocus()
                        }
                    }
                }
            }

            // Wrapped lines settle their height after the jump: keep to the end meanwhile.
            onContentHeightChanged: if (page.follow && !moving) Qt.callLater(page.jumpToEnd)
            onHeightChanged: if (page.follow) Qt.callLater(page.jumpToEnd)
            onMovementStarted: page.recomputeFollow()
            onMovementEnded: page.recomputeFollow()
            // While the user scrolls (the jump to the end is not the user's).
            onContentYChanged: if (moving) page.recomputeFollow()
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
                JournalChip {
                    objectName: "nodeOnlyChip"
                    text: "Только лог ноды"
                    checked: journal.nodeOnly
                    onToggled: journal.nodeOnly = checked
                }
                JournalChip {
                    objectName: "followChip"
                    text: "Следить"
                    checked: page.follow
                    onToggled: {
                        page.follow = checked
                        page.jumpToEnd()
                    }
                }
            }
        }
    }

    // A filter chip: outlined, filled with a check mark while selected.
    component JournalChip: AbstractButton {
        id: chip
        checkable: true
        implicitHeight: 32
        implicitWidth: chipRow.implicitWidth + 24
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.CheckBox
        Accessible.name: text
        Accessible.checkable: true
        Accessible.checked: checked
        background: Rectangle {
            radius: 8
            color: chip.checked ? Theme.secondaryContainer
                 : chip.hovered ? Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.08) : "transparent"
            border.width: chip.checked ? 0 : 1
            border.color: Theme.outline
            FocusRing { visible: chip.visualFocus; radius: parent.radius }
        }
        contentItem: Item {
            Row {
                id: chipRow
                anchors.centerIn: parent
                spacing: 6
                Icon {
                    visible: chip.checked
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: "\ue5ca"
                    size: 18
                    color: Theme.onSecondaryContainer
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: chip.text
                    font.pixelSize: Theme.labelLarge
                    font.weight: Font.Medium
                    color: chip.checked ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
                }
            }
        }
    }
}
