import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Config

// The canned messages page's extra view: the canned messages tile.
Column {
    id: extras

    required property ConfigSectionController controller
    required property Page page

    spacing: 20


    NodeTextTile {
        width: extras.width
        page: extras.page
        textKey: "cannedMessages"
    }
}
