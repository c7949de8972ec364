import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Config

// The store and forward page's extra view: the server note.
Column {
    id: extras

    required property ConfigSectionController controller
    required property Page page

    spacing: 20

    StoreForwardExtraFacts { id: facts; controller: extras.controller }


    WarningNote {
        width: extras.width
        visible: facts.showServerNote
        text: "Серверы сохранения и пересылки требуют устройство ESP32 с PSRAM или Linux Native."
    }
}
