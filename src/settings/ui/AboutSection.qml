import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Settings

// The last card of the settings tree: the installed version, the user's own update check and the
// switch of the check at start.
SectionCard {
    id: section

    title: "О приложении"

    AboutModel {
        id: vm
        objectName: "aboutModel"
        onToast: function(text, kind, openOnTap) {
            if (!section.visible) return
            if (openOnTap.toString() !== "")
                Toasts.show(text, kind, function() { Qt.openUrlExternally(openOnTap) })
            else
                Toasts.show(text, kind)
        }
    }

    Column {
        width: section.width

        MeshTile {
            title: "Версия"
            leading: Component { Icon { glyph: SettingsGlyphs.info; color: Theme.onSurfaceVariant } }
            trailing: Component {
                Label {
                    objectName: "versionText"
                    text: vm.version
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.bodyMedium
                    color: Theme.onSurfaceVariant
                }
            }
        }
        RowDivider {}
        SettingsRow {
            objectName: "checkUpdates"
            title: "Проверить обновления"
            glyph: SettingsGlyphs.update
            enabled: !vm.checking
            // One trailing element for good: the spinner shows while the check runs, and the row
            // keeps its place and its size throughout.
            trailing: checkState
            onActivated: vm.check()
        }
        Component {
            id: checkState
            Item {
                implicitWidth: 24
                implicitHeight: 24
                BusySpinner {
                    objectName: "updateSpinner"
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    visible: vm.checking
                    running: vm.checking
                }
                Icon {
                    anchors.centerIn: parent
                    visible: !vm.checking
                    glyph: Icons.chevronRight
                    color: Theme.onSurfaceVariant
                }
            }
        }
        RowDivider {}
        SwitchRow {
            objectName: "autoCheck"
            title: "Проверять при запуске"
            glyph: SettingsGlyphs.update
            checked: vm.autoCheck
            onToggled: function(on) { vm.setAutoCheck(on) }
        }
    }
}
