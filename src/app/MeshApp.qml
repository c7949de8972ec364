import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The root view: the frame every screen of the program is shown in.
Page {
    id: root
    objectName: "meshApp"

    Material.theme: Material.System
    Material.accent: Material.Teal
    Material.primary: Material.Teal

    header: ToolBar {
        Material.foreground: "white"
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            Label {
                objectName: "appTitle"
                text: "Tarvolt Mesh"
                font.pixelSize: 20
                font.weight: Font.Medium
                Layout.fillWidth: true
            }
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 8
        Label {
            objectName: "connectionState"
            text: "Нет подключения к ноде"
            font.pixelSize: 22
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            text: "Подключите радио по Bluetooth, USB или по сети"
            opacity: 0.7
            Layout.alignment: Qt.AlignHCenter
        }
    }
}
