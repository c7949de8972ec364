import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Config

// The ambient lighting page's extra view: the colour as the form has it.
Column {
    id: extras

    required property ConfigSectionController controller
    required property Page page

    spacing: 20

    AmbientLightingExtraFacts { id: facts; controller: extras.controller }


    SectionCard {
        width: extras.width
        title: "Образец цвета"
        Item {
            width: extras.width
            height: 72
            Rectangle {
                objectName: "colourSample"
                anchors { fill: parent; margins: 16 }
                radius: 8
                color: facts.sampleColor
                border.width: 1
                border.color: Theme.outline
                Accessible.role: Accessible.Graphic
                Accessible.name: "Образец цвета"
            }
        }
    }
}
