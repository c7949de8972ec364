import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import TarvoltMesh.Kit
import TarvoltMesh.Nodes

// Everything known about one node and its commands: header, key warning, actions, hardware,
// facts, traceroutes, position, telemetry, note and the delete button.
Page {
    id: page
    objectName: "nodeDetailPage"

    property var nodeNum
    property string address
    property bool hasBack: true

    readonly property double num: Number(nodeNum)
    // The node's facts (a node known to the mirror without its firmware version is asked of the
    // mirror once while its page is shown) and its commands.
    readonly property NodePageController facts: NodePageController { nodeNum: page.num }
    readonly property NodeActionsController can: NodeActionsController {
        nodeNum: page.num
        shown: page.visible
    }

    title: facts.title
    background: Rectangle { color: Theme.background }
    header: AppBar {
        title: page.facts.title
        hasBack: page.hasBack
        scrolled: !flick.atYBeginning
    }

    BusySpinner {
        objectName: "nodeLoading"
        anchors.centerIn: parent
        width: 40
        height: 40
        running: page.facts.loading
        visible: running
    }
    EmptyState {
        objectName: "nodeFailed"
        anchors.fill: parent
        visible: !page.facts.loading && page.facts.error !== ""
        glyph: Icons.error
        message: page.facts.error
    }
    EmptyState {
        objectName: "nodeMissing"
        anchors.fill: parent
        visible: !page.facts.loading && page.facts.error === "" && !page.facts.exists
        glyph: NodeGlyphs.help
        message: "Нода не найдена"
    }

    PageScroll {
        id: flick
        objectName: "nodeBody"
        visible: page.facts.exists
        clip: true
        spacing: 16

        // The header, the key warning and the actions, 8 px above the actions.
        Column {
            width: parent.width
            // Header
            RowLayout {
                width: parent.width
                spacing: 16
                NodeAvatar { nodeNum: page.num; shortName: page.facts.shortName; size: 64 }
                Column {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        width: parent.width
                        text: page.facts.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: Theme.titleLarge
                        color: Theme.onSurface
                    }
                    TextEdit {
                        readOnly: true
                        selectByMouse: true
                        text: page.facts.shortName + "  " + page.facts.idText
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.bodyMedium
                        color: Theme.onSurfaceVariant
                    }
                    Label {
                        visible: text !== ""
                        text: page.facts.headerLine
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                    }
                }
                Icon { visible: page.facts.favorite; glyph: NodeGlyphs.star; color: "#FFC107" }
            }

            // Key mismatch, 16 px under the header.
            Item { width: 1; height: 16; visible: page.facts.mismatch }
            RowLayout {
                objectName: "keyMismatch"
                visible: page.facts.mismatch
                width: parent.width
                spacing: 12
                Icon { Layout.alignment: Qt.AlignTop; glyph: NodeGlyphs.keyOff; color: Theme.error }
                Column {
                    Layout.fillWidth: true
                    spacing: 4
                    Label { text: "Несоответствие открытого ключа"; font.pixelSize: Theme.titleMedium; font.weight: Font.Medium; color: Theme.error }
                    KitText {
                        width: parent.width
                        wrapMode: Text.Wrap
                        font.pixelSize: Theme.bodySmall
                        color: Theme.onSurface
                        text: "Проверьте, с кем вы общаетесь, сравнив открытые ключи при личной встрече или по телефону. Самый последний открытый ключ для этой ноды не совпадает с ранее записанным ключом. Вы можете удалить ноду и позволить ей снова обменяться ключами, если смена ключа произошла из-за сброса настроек или другого преднамеренного действия, но это также может указывать на более серьезную проблему безопасности."
                    }
                }
            }
            Item { width: 1; height: 8 }
            NodeActionsCard { objectName: "nodeActions"; width: parent.width; facts: page.facts; can: page.can }
        }

        // Hardware
        Loader {
            width: parent.width
            active: page.facts.boardTitle !== ""
            visible: active
            sourceComponent: SectionCard {
                title: page.facts.boardTitle
                RowLayout {
                    width: parent.width
                    spacing: 16
                    Item {
                        Layout.leftMargin: 16
                        Layout.topMargin: 12
                        Layout.bottomMargin: 12
                        implicitWidth: pictures.count > 1 ? pictures.count * 64 + (pictures.count - 1) * 8 : 112
                        implicitHeight: 64
                        Row {
                            anchors.centerIn: parent
                            spacing: 8
                            Repeater {
                                id: pictures
                                model: page.facts.boardPictures
                                Image {
                                    required property string modelData
                                    width: pictures.count > 1 ? 64 : 112
                                    height: 64
                                    source: modelData
                                    sourceSize: Qt.size(width * 2, height * 2)
                                    fillMode: Image.PreserveAspectFit
                                }
                            }
                        }
                        Icon {
                            visible: pictures.count === 0
                            anchors.centerIn: parent
                            glyph: NodeGlyphs.board
                            size: 56
                            color: Theme.disabledContent
                        }
                    }
                    Column {
                        Layout.fillWidth: true
                        Layout.rightMargin: 16
                        spacing: 4
                        KitText { width: parent.width; text: page.facts.boardName; wrapMode: Text.Wrap; font.pixelSize: Theme.titleMedium; font.weight: Font.Medium; color: Theme.onSurface }
                        KitText { width: parent.width; text: page.facts.boardDescription; wrapMode: Text.Wrap; font.pixelSize: Theme.bodySmall; color: Theme.onSurfaceVariant }
                    }
                }
            }
        }

        // Facts
        SectionCard {
            width: parent.width
            title: "Сведения"
            InfoGrid {
                x: 16
                width: parent.width - 32
                topPadding: 12
                bottomPadding: 12
                cells: page.facts.details
            }
            MeshTile {
                visible: page.facts.publicKey !== ""
                width: parent.width
                title: "Публичный ключ"
                subtitle: page.facts.publicKey
                trailing: Component {
                    IconButton {
                        hint: "Скопировать"
                        icon.name: NodeGlyphs.copy
                        tint: Theme.onSurfaceVariant
                        onClicked: { page.facts.copy(page.facts.publicKey); Toasts.show("Ключ скопирован") }
                    }
                }
            }
        }

        TracerouteCard { width: parent.width; nodeNum: page.num }

        // Position
        SectionCard {
            visible: page.facts.hasPosition
            width: parent.width
            title: "Позиция"
            Item {
                width: parent.width
                height: 176
                Loader {
                    x: 8; y: 8
                    width: parent.width - 16
                    height: 160
                    active: page.facts.hasPosition
                    sourceComponent: NodeMap {
                        latitude: page.facts.latitude
                        longitude: page.facts.longitude
                    }
                }
            }
            MeshTile {
                width: parent.width
                title: page.facts.coordinates
                subtitle: page.facts.positionNote
                trailing: Component {
                    Row {
                        IconButton {
                            objectName: "openInMaps"
                            visible: page.facts.mapAddress !== ""
                            hint: "Открыть в Картах"
                            icon.name: NodeGlyphs.openIn
                            tint: Theme.onSurfaceVariant
                            onClicked: Qt.openUrlExternally(page.facts.mapAddress)
                        }
                        IconButton {
                            hint: "Скопировать"
                            icon.name: NodeGlyphs.copy
                            tint: Theme.onSurfaceVariant
                            onClicked: { page.facts.copy(page.facts.coordinates); Toasts.show("Координаты скопированы") }
                        }
                    }
                }
            }
            MeshTile {
                visible: page.facts.fromOwn !== ""
                width: parent.width
                title: "От своей ноды"
                trailing: Component {
                    Label { text: page.facts.fromOwn; color: Theme.onSurfaceVariant; font.pixelSize: Theme.bodyMedium }
                }
            }
        }

        TelemetrySection { width: parent.width; nodeNum: page.num; can: page.can }

        // Note
        SectionCard {
            width: parent.width
            title: "Заметка"
            MeshTile {
                readonly property string note: page.facts.note
                width: parent.width
                title: note === "" ? "Добавить заметку" : note
                subtitle: note === "" ? "Видна только вам" : ""
                trailing: Component { Icon { glyph: NodeGlyphs.edit; color: Theme.onSurfaceVariant } }
                tapAction: () => noteDialogComponent.createObject(page).open()
            }
        }

        OutlinedButton {
            id: deleteButton
            objectName: "deleteNode"
            visible: page.can.deleteShown
            text: "Удалить"
            icon.name: NodeGlyphs.remove
            danger: true
            onClicked: deleteDialogComponent.createObject(page).open()
        }
    }

    Component {
        id: noteDialogComponent
        KitDialog {
            id: noteDialog
            objectName: "noteDialog"
            onClosed: destroy()
            title: "Заметка"
            onOpened: noteField.forceActiveFocus()
            KitGrowingField {
                id: noteField
                objectName: "noteField"
                width: parent.width
                minimumLines: 1
                maximumLines: 6
                text: page.facts.note
                placeholderText: "Видна только вам"
                accessibleName: "Заметка"
            }
            actions: [
                TextButton { text: "Отмена"; onClicked: noteDialog.reject() },
                TextButton { text: "Сохранить"; onClicked: noteDialog.accept() }
            ]
            onAccepted: page.facts.setNote(noteField.text)
        }
    }

    Component {
        id: deleteDialogComponent
        KitDialog {
            id: deleteDialog
            objectName: "deleteDialog"
            onClosed: destroy()
            title: "Удалить ноду?"
            text: "Нода будет удалена из базы своей ноды. Она снова появится, когда её услышат."
            actions: [
                TextButton { text: "Отмена"; onClicked: deleteDialog.reject() },
                TextButton { text: "Удалить"; danger: true; onClicked: deleteDialog.accept() }
            ]
            // The page or its button may have gone while the question was open: only then nothing runs.
            onAccepted: page.can.remove()
        }
    }
}
