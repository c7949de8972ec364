import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Config

// The external notification page's extra view: the ringtone tile.
Column {
    id: extras

    required property ConfigSectionController controller
    required property Page page

    spacing: 20


    NodeTextTile {
        width: extras.width
        page: extras.page
        textKey: "ringtone"
    }
}
