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

    // The text size of the three fields: the usual one while the widest coordinate fits a
    // coordinate field whole.
    readonly property int fieldTextSize: widestCoordinate.advanceWidth <= latField.width - 24 ? Theme.bodyLarge
                                                                                            : Theme.bodyMedium

    component DenseField: KitTextField {
        leftPadding: 12
        rightPadding: 12
        topPadding: topInset + 8
        bottomPadding: bottomInset + 8
        font.pixelSize: picker.fieldTextSize
    }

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
            // One row at every width: the two coordinates share what the altitude's 96 pixels
            // leave (equal preferred widths share it equally). Dense fields: less room around
            // the text, and a smaller text where a coordinate with all six decimals would not show
            // whole at the usual size (a narrow window).
            TextMetrics {
                id: widestCoordinate
                font.pixelSize: Theme.bodyLarge
                text: "-180.000000"
            }
            RowLayout {
                objectName: "pickerFields"
                Layout.fillWidth: true
                spacing: 8
                DenseField {
                    id: latField
                    objectName: "latitudeField"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 96
                    label: "Широта"
                    text: choice.latitudeText
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    onEditingFinished: if (choice.typed(latField.text, lonField.text)) map.setCenter(choice.latitude, choice.longitude)
                }
                DenseField {
                    id: lonField
                    objectName: "longitudeField"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 96
                    label: "Долгота"
                    text: choice.longitudeText
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    onEditingFinished: if (choice.typed(latField.text, lonField.text)) map.setCenter(choice.latitude, choice.longitude)
                }
                DenseField {
                    id: altField
                    objectName: "altitudeField"
                    Layout.preferredWidth: 96
                    Layout.minimumWidth: 96
                    Layout.maximumWidth: 96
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
