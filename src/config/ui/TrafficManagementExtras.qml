import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Config

// The traffic management page's extra view: the firmware note.
Column {
    id: extras

    required property ConfigSectionController controller
    required property Page page

    spacing: 20

    TrafficManagementExtraFacts { id: facts; controller: extras.controller }


    WarningNote {
        width: extras.width
        visible: facts.showNote
        text: "Настройки управления движением в этом приложении — по схеме прошивки 2.8. Обновите прошивку ноды."
    }
}
