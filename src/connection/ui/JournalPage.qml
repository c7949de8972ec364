import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh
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
            onClicked: AppRouter.go("/settings/report")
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

    function colorOf(kind) {
        switch (kind) {
        case "app": return Theme.primary
        case "radio": return Theme.onSurfaceVariant
        case "error": return Theme.error
        default: return Theme.onSurface
        }
    }

    function recomputeFollow() {
        const follows = journal.followsAt(lines.contentY - lines.originY, lines.contentHeight - lines.height)
        if (follows !== page.follow)
            page.follow = follows
    }

    function jumpToEnd() {
        if (page.follow && lines.count > 0)
            lines.positionViewAtEnd()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ListView {
            id: lines
            objectName: "journalList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: journal
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            delegate: TextEdit {
                required text
                required property string kind
                width: ListView.view.width
                leftPadding: 12
                rightPadding: 12
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.family: "DejaVu Sans Mono"
                font.pixelSize: 12
                color: page.colorOf(kind)
                selectionColor: Theme.primaryContainer
                selectedTextColor: Theme.onPrimaryContainer
            }

            onCountChanged: Qt.callLater(page.jumpToEnd)
            // Wrapped lines settle their height after the jump: keep to the end meanwhile.
            onContentHeightChanged: if (page.follow && !moving) Qt.callLater(page.jumpToEnd)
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
