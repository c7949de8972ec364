import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Config

// The TAK page's extra view: the role note.
Column {
    id: extras

    required property ConfigSectionController controller
    required property Page page

    spacing: 20

    TakExtraFacts { id: facts; controller: extras.controller }


    WarningNote {
        width: extras.width
        visible: facts.showNote
        text: "These settings only apply when the device role is TAK or TAK Tracker."
    }
}
