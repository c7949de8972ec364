import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import TarvoltMesh.Kit
import TarvoltMesh.Map
import TarvoltMesh.Settings

// The centre of the distant-node area: the map moves under a fixed crosshair with the circle of
// the radius around it; "Готово" stores the centre and goes back, the back arrow stores nothing.
Page {
    id: page

    property string address
    property bool hasBack: true

    title: "Центр области"
    background: Rectangle { color: Theme.background }

    AreaPickerModel {
        id: vm
        objectName: "areaPicker"
        onDone: if (page.visible) Navigation.back()
    }

    header: AppBar {
        title: page.title
        hasBack: page.hasBack
        TextButton {
            objectName: "areaDone"
            text: "Готово"
            onClicked: vm.accept()
        }
    }

    MeshMapView {
        id: map
        objectName: "areaMap"
        anchors.fill: parent
        mapStyle: vm.mapStyle
        darkTheme: Theme.dark
        rotatable: false
        minZoom: 2
        maxZoom: 19
        zoom: vm.startZoom
        Component.onCompleted: vm.view = map

        Shape {
            objectName: "areaCircle"
            anchors.fill: parent
            visible: vm.circlePath.length > 0
            ShapePath {
                strokeColor: Theme.primary
                strokeWidth: 2
                fillColor: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.12)
                PathPolyline { path: vm.circlePath }
            }
        }

        MapAttribution { text: map.attribution }
    }

    Icon {
        objectName: "crosshair"
        anchors.centerIn: map
        glyph: SettingsGlyphs.plus
        size: 36
        color: Theme.primary
    }

    Rectangle {
        objectName: "areaCard"
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 32 }
        width: Math.min(cardText.implicitWidth + 32, parent.width - 32)
        height: cardText.implicitHeight + 20
        radius: Theme.cardRadius
        color: Theme.surfaceContainerHigh
        Label {
            id: cardText
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 32)
            text: vm.cardText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: Theme.bodyMedium
            color: Theme.onSurface
        }
    }
}
