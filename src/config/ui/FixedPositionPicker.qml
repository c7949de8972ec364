import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Map
import TarvoltMesh.Config

// The manual choice of the fixed position, a page of its own over the position page: a map in
// the stored map style with a draggable pin and zoom buttons, and the latitude, longitude and
// altitude fields. "Сохранить" hands the typed position to the card that opened the page and
// goes back; the back arrow or Esc goes back with none.
Page {
    id: picker

    property string address
    property bool hasBack: true

    title: "Установить вручную"

    FixedPositionPickerController {
        id: choice
        objectName: "pickerController"
        onAccepted: if (picker.visible) Navigation.back()
    }

    Connections {
        target: choice
        function onTextsChanged() {
            latField.text = choice.latitudeText
            lonField.text = choice.longitudeText
            altField.text = choice.altitudeText
        }
    }

    // Esc goes back wherever the focus is on the page; the page takes the focus as it arrives.
    focus: true
    StackView.onActivated: forceActiveFocus()
    Keys.onEscapePressed: Navigation.back()

    background: Rectangle { color: Theme.background }

    header: AppBar {
        title: picker.title
        hasBack: picker.hasBack
        TextButton {
            objectName: "pickerSave"
            text: "Сохранить"
            onClicked: choice.save(latField.text, lonField.text, altField.text)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            MeshMapView {
                id: map
                objectName: "pickerMap"
                anchors.fill: parent
                mapStyle: choice.mapStyle
                darkTheme: Theme.dark
                rotatable: false
                interactive: !pin.dragging
                minZoom: 2
                maxZoom: 19
                Component.onCompleted: moveTo(choice.latitude, choice.longitude, choice.initialZoom)

                // Bottom left: the zoom buttons keep the lower right.
                MapAttribution {
                    anchors.right: undefined
                    anchors.left: parent.left
                    text: map.attribution
                }
            }

            // The pin: its tip on the chosen point.
            Item {
                id: pin
                property bool dragging: false
                readonly property point at: map.projection.project(choice.latitude, choice.longitude)
                x: at.x - 28
                y: at.y - 56
                width: 56
                height: 56
                Icon {
                    anchors.fill: parent
                    size: 56
                    glyph: ConfigGlyphs.locationOn
                    color: "#D32F2F"
                    style: Text.Raised
                    styleColor: "#66000000"
                }
            }

            MouseArea {
                anchors.fill: parent
                property point last
                propagateComposedEvents: true
                onPressed: (mouse) => {
                    if (choice.hitsPin(pin.at, Qt.point(mouse.x, mouse.y))) {
                        pin.dragging = true
                        last = Qt.point(mouse.x, mouse.y)
                    } else {
                        mouse.accepted = false
                    }
                }
                onPositionChanged: (mouse) => {
                    if (!pin.dragging) return
                    const moved = map.unproject(pin.at.x + mouse.x - last.x, pin.at.y + mouse.y - last.y)
                    last = Qt.point(mouse.x, mouse.y)
                    choice.dragTo(moved.latitude, moved.longitude)
                }
                onReleased: pin.dragging = false
                onCanceled: pin.dragging = false
            }

            Column {
                anchors { right: parent.right; bottom: parent.bottom; margins: 16 }
                spacing: 8
                MapRoundButton {
                    objectName: "zoomIn"
                    glyph: "\ue145"
                    tip: "Приблизить"
                    onClicked: map.moveTo(map.latitude, map.longitude, choice.zoomAfter(map.zoom, 1))
                }
                MapRoundButton {
                    objectName: "zoomOut"
                    glyph: "\ue15b"
                    tip: "Отдалить"
                    onClicked: map.moveTo(map.latitude, map.longitude, choice.zoomAfter(map.zoom, -1))
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 8
            Label {
                text: "Перетащите метку или введите координаты"
                textFormat: Text.PlainText
                font.pixelSize: Theme.bodySmall
                color: Theme.onSurfaceVariant
            }
            // On a narrow window the altitude goes under the latitude, leaving the two coordinates
            // wide enough for all their digits. Equal preferred widths share the row equally.
            GridLayout {
                Layout.fillWidth: true
                columns: picker.width < 480 ? 2 : 3
                columnSpacing: 8
                rowSpacing: 8
                KitTextField {
                    id: latField
                    objectName: "latitudeField"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 96
                    label: "Широта"
                    text: choice.latitudeText
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    onEditingFinished: if (choice.typed(latField.text, lonField.text)) map.setCenter(choice.latitude, choice.longitude)
                }
                KitTextField {
                    id: lonField
                    objectName: "longitudeField"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 96
                    label: "Долгота"
                    text: choice.longitudeText
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    onEditingFinished: if (choice.typed(latField.text, lonField.text)) map.setCenter(choice.latitude, choice.longitude)
                }
                KitTextField {
                    id: altField
                    objectName: "altitudeField"
                    Layout.preferredWidth: 96
                    label: "Высота, м"
                    text: choice.altitudeText
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                }
            }
            Label {
                objectName: "pickerError"
                visible: choice.error !== ""
                text: choice.error
                textFormat: Text.PlainText
                color: Theme.error
                font.pixelSize: Theme.bodyMedium
            }
        }
    }
}
