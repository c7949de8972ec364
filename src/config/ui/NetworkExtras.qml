import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Config

// The network page's extra view: a node without Wi-Fi and Ethernet.
Column {
    id: extras

    required property ConfigSectionController controller
    required property Page page

    spacing: 20

    NetworkExtraFacts { id: facts; controller: extras.controller }


    EmptyState {
        width: extras.width
        height: 160
        visible: facts.showNotice
        glyph: ConfigGlyphs.wifiOff
        message: "У этой ноды нет ни Wi-Fi, ни Ethernet."
    }
}
