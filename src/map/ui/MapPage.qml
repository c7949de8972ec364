import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Shapes
import TarvoltMesh.Kit
import TarvoltMesh.Map

// The map of every node with a position: markers (grouped while "map.cluster" is on), the node
// area's outline, search, the shared node filter, the layers menu, zoom and fit buttons.
Page {
    id: page

    property string address
    property bool hasBack: false

    MapPageModel {
        id: vm
        objectName: "mapPageModel"
        onOpenNodeRequested: num => Navigation.openNode(num)
    }

    title: vm.title
    header: AppBar {
        title: vm.title
        IconButton {
            objectName: "mapSearchButton"
            enabled: vm.pointCount > 0
            hint: "Найти ноду"
            icon.name: Icons.search
            tint: enabled ? Theme.onSurface : Theme.outline
            onClicked: {
                searchSheet.rows = []
                searchSheet.open()
            }
        }
        IconButton {
            objectName: "mapFilterButton"
            hint: "Фильтры"
            icon.name: "\ue152"
            tint: Theme.onSurface
            onClicked: Navigation.openNodeFilter()
            Rectangle {
                visible: vm.filterBadge
                width: 8
                height: 8
                radius: 4
                color: Theme.error
                x: parent.width - 14
                y: 8
            }
        }
        IconButton {
            objectName: "mapLayersButton"
            hint: "Слои"
            icon.name: "\ue53b"
            tint: Theme.onSurface
            onClicked: layersMenu.open()
            MapLayersMenu {
                id: layersMenu
                model: vm
                y: parent.height
            }
        }
    }

    MeshMapView {
        id: map
        objectName: "meshMap"
        anchors.fill: parent
        mapStyle: vm.mapStyle
        darkTheme: Theme.dark
        rotatable: vm.rotate
        minZoom: 2
        maxZoom: 19
        Component.onCompleted: vm.view = map

        // The node area's outline: dark red dashes of 12 px with gaps of 8, stretched to go
        // round a whole number of times, each in a white border of 1.5 px. The model cuts the
        // dashes from the outline once, and the border is the same dashes drawn wider and
        // lengthened at both ends: two dash patterns stroked apart would not keep in step, and
        // a border under the whole line would show white in the gaps.
        Shape {
            objectName: "areaCircle"
            anchors.fill: parent
            visible: vm.areaPath.length > 0
            ShapePath {
                strokeColor: "white"
                strokeWidth: 2 + 2 * 1.5
                fillColor: "transparent"
                capStyle: ShapePath.FlatCap
                PathMultiline { paths: vm.areaDashBorders }
            }
            ShapePath {
                strokeColor: "#B71C1C"
                strokeWidth: 2
                fillColor: "transparent"
                capStyle: ShapePath.FlatCap
                PathMultiline { paths: vm.areaDashLines }
            }
        }

        Repeater {
            objectName: "mapMarkers"
            model: vm.markers
            delegate: Item {
                id: slot
                required property int index
                required property double markerX
                required property double markerY
                required property bool isCluster
                required property int count
                required property double num
                required property string shortName
                required property string ring
                required property int ringWidth
                required property bool favorite
                required property bool stale
                required property bool highlighted
                required property string toolTip

                // Markers stay upright whatever the rotation: only their places turn.
                x: markerX
                y: markerY
                width: 40
                height: 40
                z: highlighted ? 2 : (isCluster ? 1 : 0)
                transform: Translate { x: -20; y: -20 }

                MapClusterBubble {
                    visible: slot.isCluster
                    count: slot.count
                }
                MapNodeMarker {
                    visible: !slot.isCluster
                    num: slot.num
                    shortName: slot.shortName
                    ring: slot.ring
                    ringWidth: slot.ringWidth
                    favorite: slot.favorite
                    stale: slot.stale
                    highlighted: slot.highlighted
                }
                HoverHandler { id: hover }
                Loader {
                    active: hover.hovered && !slot.isCluster && slot.toolTip !== ""
                    sourceComponent: KitToolTip {
                        parent: slot
                        text: slot.toolTip
                        delay: 400
                        visible: true
                    }
                }
                TapHandler {
                    onTapped: {
                        const list = vm.tapMarker(slot.index)
                        if (list.length > 1) {
                            overlapSheet.heading = "Ноды в этом месте: " + list.length
                            overlapSheet.openWith(list)
                        }
                    }
                }
            }
        }

        MapAttribution {
            objectName: "mapAttribution"
            text: map.attribution
        }
    }

    // The query chip of the node list's search.
    Rectangle {
        id: queryChip
        objectName: "queryChip"
        visible: vm.query.trim().length > 0
        x: 16
        y: 16
        height: 36
        width: chipRow.implicitWidth + 16
        radius: 8
        color: Theme.secondaryContainer
        HoverHandler { id: chipHover }
        Loader {
            active: chipHover.hovered
            sourceComponent: KitToolTip {
                parent: queryChip
                text: "Поиск из списка нод"
                visible: true
            }
        }
        Row {
            id: chipRow
            anchors.verticalCenter: parent.verticalCenter
            x: 12
            spacing: 4
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "Поиск: " + vm.query.trim()
                textFormat: Text.PlainText
                color: Theme.onSecondaryContainer
            }
            IconButton {
                anchors.verticalCenter: parent.verticalCenter
                width: 28
                height: 28
                padding: 0
                hint: "Показать все ноды"
                icon.name: Icons.close
                tint: Theme.onSecondaryContainer
                glyphSize: 18
                onClicked: vm.clearQuery()
            }
        }
    }

    // Nothing to show.
    Rectangle {
        objectName: "emptyCard"
        visible: vm.pointCount === 0
        anchors.horizontalCenter: parent.horizontalCenter
        y: vm.query.trim().length > 0 ? 72 : 16
        width: Math.min(parent.width - 32, emptyLabel.implicitWidth + 32)
        height: emptyLabel.implicitHeight + 24
        radius: Theme.cardRadius
        color: Theme.surfaceContainerHigh
        KitText {
            id: emptyLabel
            anchors.centerIn: parent
            width: Math.min(implicitWidth, page.width - 64)
            text: vm.emptyText
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.onSurface
        }
    }

    MapRoundButton {
        objectName: "compassButton"
        visible: vm.compassVisible
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        glyph: "\ue55d"
        tip: "Север сверху"
        contentItem.rotation: map.bearing
        onClicked: vm.resetNorth()
    }

    Column {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 16
        anchors.bottomMargin: 56
        spacing: 8

        MapRoundButton {
            objectName: "ownNodeButton"
            visible: vm.hasOwnPoint
            glyph: "\ue55c"
            tip: "Моя нода"
            onClicked: vm.showOwnNode()
        }
        MapRoundButton {
            objectName: "fitAllButton"
            enabled: vm.pointCount > 0
            glyph: "\ue56b"
            tip: "Показать все"
            onClicked: vm.fitAll()
        }
        MapRoundButton {
            objectName: "zoomInButton"
            glyph: "\ue145"
            tip: "Приблизить"
            onClicked: vm.zoomBy(1)
        }
        MapRoundButton {
            objectName: "zoomOutButton"
            glyph: "\ue15b"
            tip: "Отдалить"
            onClicked: vm.zoomBy(-1)
        }
    }

    MapNodeSheet {
        id: searchSheet
        searching: true
        onQueryEdited: text => rows = vm.search(text)
        onChosen: num => vm.focusNode(num)
    }

    MapNodeSheet {
        id: overlapSheet
        onChosen: num => Navigation.openNode(num)
    }
}
