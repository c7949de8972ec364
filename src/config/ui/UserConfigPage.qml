import QtQuick
import QtQuick.Controls
import TarvoltMesh
import TarvoltMesh.Config

// The own node's owner data: long and short name, the unmessagable flag and the status message.
Page {
    id: page
    objectName: "userConfigPage"

    property string address
    property bool hasBack: true

    title: "Настройки пользователя"
    background: Rectangle { color: Theme.background }
    header: AppBar {
        title: page.title
        hasBack: page.hasBack
    }
}
