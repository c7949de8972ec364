import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Settings

// The settings tab's root: a search over every setting and, while the search field is empty, the
// tree of settings pages between the update banner and the about card.
Page {
    id: page

    property string address
    property bool hasBack: false

    title: "Настройки"
    background: Rectangle { color: Theme.background }

    SettingsPageModel {
        id: vm
        objectName: "settingsModel"
    }

    header: AppBar {
        title: page.title
        hasBack: page.hasBack
    }

    SearchField {
        id: searchField
        objectName: "settingsSearch"
        x: flick.column.x
        y: 8
        width: flick.column.width
        placeholderText: "Поиск по настройкам"
        onTextEdited: vm.search.query = text
        onCleared: vm.search.query = ""
        onActiveFocusChanged: if (activeFocus) results.prepare()
    }

    PageScroll {
        id: flick
        objectName: "settingsTree"
        anchors { fill: parent; topMargin: searchField.height + 16 }
        visible: !vm.search.searching
        clip: true
        topSpace: 8
        bottomSpace: 24
        spacing: 20

        // 16 above the first card, where the cards stand 20 apart.
        UpdateBanner { width: flick.column.width; spacingBeyond: flick.spacing - 16 }

        Repeater {
            model: vm.cards
            delegate: SectionCard {
                id: card
                required property int index
                required property var modelData
                objectName: "treeCard" + index
                width: flick.column.width
                title: modelData.title

                Column {
                    width: card.width
                    Repeater {
                        model: card.modelData
                        delegate: Column {
                            id: row
                            required property int index
                            required property string title
                            required property string subtitle
                            required property string glyph
                            required property string address
                            required property bool opensHardwareIds
                            required property bool hasTrailingText
                            required property bool outlined
                            width: card.width

                            RowDivider { first: row.index === 0 }
                            SettingsRow {
                                objectName: "treeRow_" + (row.address !== "" ? row.address : "hardwareIds")
                                title: row.title
                                subtitle: row.subtitle
                                glyph: row.glyph
                                glyphOutlined: row.outlined
                                trailingText: row.hasTrailingText ? vm.mirrorText : ""
                                showsTrailingText: row.hasTrailingText
                                onActivated: {
                                    if (row.opensHardwareIds) hardwareIds.open()
                                    else Navigation.replace(row.address)
                                }
                            }
                        }
                    }
                }
            }
        }

        AboutSection { width: flick.column.width }
    }

    // The search results prepare their rows once the shown page has stood still for a moment, so
    // that neither its opening nor a scroll of the tree waits for them; the field's focus
    // prepares them at once when it comes first.
    Timer {
        interval: 500
        running: page.visible && !results.warmed && !flick.moving
        onTriggered: results.prepare()
    }

    SettingsSearchResults {
        id: results
        objectName: "settingsResults"
        anchors { fill: parent; topMargin: searchField.height + 16 }
        visible: vm.search.searching
        results: vm.search
    }

    HardwareIdsDialog {
        id: hardwareIds
        objectName: "hardwareIdsDialog"
    }
}
