import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Config

// The range test page's extra view: the note of a public primary channel.
Column {
    id: extras

    required property ConfigSectionController controller
    required property Page page

    spacing: 20

    RangeTestExtraFacts { id: facts; controller: extras.controller }


    WarningNote {
        width: extras.width
        visible: facts.showNote
        text: "Range test requires an encrypted private channel. The primary channel on this node is using a default or empty key."
    }
}
