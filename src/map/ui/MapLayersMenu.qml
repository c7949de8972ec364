import QtQuick
import QtQuick.Templates as T
import TarvoltMesh.Kit
import TarvoltMesh.Map

// The layers menu of the map page: the four map styles, then grouping and position correction.
KitMenu {
    id: menu

    required property MapPageModel model

    objectName: "mapLayersMenu"

    Repeater {
        model: menu.model.styles
        KitMenuItem {
            required property var modelData
            text: modelData.label
            checkable: true
            checked: menu.model.mapStyle === modelData.name
            onTriggered: menu.model.chooseStyle(modelData.name)
        }
    }
    T.MenuSeparator {
        topPadding: 8
        bottomPadding: 8
        contentItem: Rectangle {
            implicitWidth: 112
            implicitHeight: 1
            color: Theme.outlineVariant
        }
    }
    KitMenuItem {
        text: "Группировать ноды"
        checkable: true
        checked: menu.model.cluster
        onTriggered: menu.model.toggleCluster()
    }
    KitMenuItem {
        text: "Корректировка позиций"
        checkable: true
        checked: menu.model.correction
        onTriggered: menu.model.toggleCorrection()
    }
}
