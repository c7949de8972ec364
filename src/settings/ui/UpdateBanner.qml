import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Settings

// The notice of a newer release above the settings tree; nothing at all without one.
Item {
    id: banner

    UpdateBannerModel {
        id: vm
        objectName: "updateBanner"
    }

    // How far the column that holds the banner spaces its items beyond the banner's own 16
    // logical pixels to the first card: the banner takes that much less room.
    property real spacingBeyond: 0

    visible: vm.shown
    implicitHeight: vm.shown ? box.implicitHeight - spacingBeyond : 0

    Rectangle {
        id: box
        objectName: "bannerCard"
        width: parent.width
        implicitHeight: content.implicitHeight + 32
        radius: Theme.cardRadius
        color: Theme.primaryContainer

        ColumnLayout {
            id: content
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 8

            RowLayout {
                spacing: 12
                Icon { glyph: SettingsGlyphs.update; color: Theme.onPrimaryContainer }
                KitText {
                    objectName: "bannerTitle"
                    Layout.fillWidth: true
                    text: vm.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.titleMedium
                    font.weight: Font.Medium
                    color: Theme.onPrimaryContainer
                }
            }
            KitText {
                objectName: "bannerSummary"
                Layout.fillWidth: true
                visible: vm.hasNotes
                text: vm.summary
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
                font.pixelSize: Theme.bodyMedium
                color: Theme.onPrimaryContainer
            }
            Flow {
                Layout.fillWidth: true
                layoutDirection: Qt.RightToLeft
                // Close enough that the three fit on one line of a narrow window.
                spacing: 0
                // Right to left: the last button stands first in the flow.
                FilledButton {
                    objectName: "bannerDownload"
                    text: "Скачать"
                    onClicked: vm.download()
                }
                TextButton {
                    objectName: "bannerDismiss"
                    text: "Не напоминать"
                    onClicked: vm.dismiss()
                }
                TextButton {
                    objectName: "bannerDetails"
                    visible: vm.hasNotes
                    text: "Подробнее"
                    onClicked: notesSheet.open()
                }
            }
        }
    }

    ReleaseNotesSheet {
        id: notesSheet
        objectName: "releaseNotes"
        version: vm.version
        notes: vm.notes
        onDownload: vm.download()
    }
}
