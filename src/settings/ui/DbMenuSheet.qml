import QtQuick
import TarvoltMesh.Kit
import TarvoltMesh.Settings

// The menu of one node database: "Экспорт в файл" and, for a database that is not open,
// "Удалить". Dismissing it does nothing.
KitSheet {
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

    contentPadding: 0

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
