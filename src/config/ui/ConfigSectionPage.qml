import QtQuick
import QtQuick.Controls
import TarvoltMesh
import TarvoltMesh.Config

// One radio configuration section as a form with its save bar.
Page {
    id: page
    objectName: "configSectionPage"

    property string address
    property bool hasBack: true

    ConfigSectionController {
        id: controller
        address: page.address
    }

    title: controller.title
    background: Rectangle { color: Theme.background }
    header: AppBar {
        title: page.title
        hasBack: page.hasBack
    }
}
