import QtQuick
import QtQuick.Controls
import TarvoltMesh
import TarvoltMesh.Settings

// The menu of one node database: "Экспорт в файл" and, for a database that is not open,
// "Удалить". Dismissing it does nothing.
Popup {
    id: sheet

    property var num
    property string name
    property bool active
    signal exportChosen(var num)
    signal deleteChosen(var num, string name)

    function openFor(num, name, active) {
        sheet.num = num
        sheet.name = name
        sheet.active = active
        open()
    }

    parent: Overlay.overlay
    modal: true
    focus: true
    width: parent ? Math.min(parent.width, 560) : 400
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 0
    topPadding: 16
    bottomPadding: 16

    background: Rectangle {
        color: Theme.surfaceContainerLow
        radius: 28
        Rectangle { width: parent.width; height: 28; anchors.bottom: parent.bottom; color: parent.color }
    }

    contentItem: Column {
        SettingsRow {
            objectName: "menuExport"
            title: "Экспорт в файл"
            glyph: SettingsGlyphs.save
            showsTrailingText: true
            onActivated: { sheet.close(); sheet.exportChosen(sheet.num) }
        }
        SettingsRow {
            objectName: "menuDelete"
            visible: !sheet.active
            title: "Удалить"
            glyph: SettingsGlyphs.deleteIcon
            showsTrailingText: true
            onActivated: { sheet.close(); sheet.deleteChosen(sheet.num, sheet.name) }
        }
    }
}
