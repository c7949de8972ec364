import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Map

// The map of a traceroute: the forward legs in green and the way back in blue (legs used both
// ways drawn side by side 6 px apart, dashed where hops were skipped or a place is estimated),
// a chip per placed node and a note at the middle of each leg that skipped hops.
Rectangle {
    id: box

    property var legs: []
    property var markers: []

    color: "#E0E0E0"
    clip: true
    // The route arrives after the page: the camera is placed again whenever it does.
    onMarkersChanged: map.fit()

    EmptyState {
        anchors.fill: parent
        visible: box.markers.length === 0
        glyph: NodeGlyphs.locationOff
        message: "Ни у одной ноды маршрута нет координат"
    }

    MeshMapView {
        id: map
        objectName: "routeMap"
        anchors.fill: parent
        visible: box.markers.length > 0
        darkTheme: Theme.dark
        backgroundColor: "#E0E0E0"
        minZoom: 2
        maxZoom: 19
        // Panned, zoomed and turned like the map page; the compass turns north back up.
        rotatable: true

        onWidthChanged: fit()
        onHeightChanged: fit()
        Component.onCompleted: fit()

        function fit() {
            if (box.markers.length === 0 || width <= 0 || height <= 0)
                return
            const first = box.markers[0]
            const distinct = box.markers.some(m => m.lat !== first.lat || m.lon !== first.lon)
            if (distinct)
                fitBounds(box.markers.map(m => ({ latitude: m.lat, longitude: m.lon })), 40, 19)
            else
                moveTo(first.lat, first.lon, 12)
        }

        Canvas {
            id: legsLayer
            anchors.fill: parent
            // Drawn again for each move of the camera and each new route.
            property mapProjection projection: map.projection
            property var legs: box.legs
            onProjectionChanged: requestPaint()
            onLegsChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.clearRect(0, 0, width, height)
                ctx.lineWidth = 3
                ctx.lineCap = "round"
                ctx.lineJoin = "round"
                for (const leg of box.legs) {
                    let a = projection.project(leg.aLat, leg.aLon)
                    let b = projection.project(leg.bLat, leg.bLon)
                    let ax = a.x, ay = a.y, bx = b.x, by = b.y
                    if (leg.shared) {
                        const dx = bx - ax, dy = by - ay
                        const h = Math.sqrt(dx * dx + dy * dy)
                        if (h !== 0) {
                            const ox = dy * 3 / h, oy = -dx * 3 / h
                            ax += ox; ay += oy; bx += ox; by += oy
                        }
                    }
                    ctx.strokeStyle = leg.forward ? "#43A047" : "#1E88E5"
                    ctx.beginPath()
                    if (leg.dashed) {
                        // 8 px dashes with 6 px gaps, stretched to fit the line.
                        const length = Math.sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay))
                        const count = Math.max(1, Math.round(length / 14))
                        const unit = length / count
                        for (let i = 0; i < count; ++i) {
                            const s = i * unit / length, e = (i * unit + unit * 8 / 14) / length
                            ctx.moveTo(ax + (bx - ax) * s, ay + (by - ay) * s)
                            ctx.lineTo(ax + (bx - ax) * e, ay + (by - ay) * e)
                        }
                    } else {
                        ctx.moveTo(ax, ay)
                        ctx.lineTo(bx, by)
                    }
                    ctx.stroke()
                }
            }
        }

        // One chip per placed node, centred on its point (chips of nodes close together overlap).
        Repeater {
            model: box.markers
            Rectangle {
                id: chip
                required property var modelData
                readonly property point at: map.projection.project(modelData.lat, modelData.lon)
                objectName: "routeChip"
                x: at.x - width / 2
                y: at.y - height / 2
                width: 64
                height: 22
                radius: 10
                border.width: 1
                border.color: Theme.primary
                color: modelData.highlighted ? Theme.primary : Theme.surface
                Label {
                    anchors.fill: parent
                    anchors.leftMargin: 4
                    anchors.rightMargin: 4
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: chip.modelData.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 11
                    color: chip.modelData.highlighted ? Theme.onPrimary : Theme.onSurface
                }
            }
        }

        Repeater {
            model: box.legs.filter(leg => leg.skipped > 0)
            Item {
                required property var modelData
                readonly property point at: map.projection.project((modelData.aLat + modelData.bLat) / 2,
                                                                   (modelData.aLon + modelData.bLon) / 2)
                x: at.x - width / 2
                y: at.y - height / 2
                width: 96
                height: 18
                Rectangle {
                    anchors.centerIn: parent
                    width: skippedLabel.implicitWidth + 12
                    height: 18
                    radius: 6
                    color: Theme.surfaceContainerHighest
                    opacity: 0.9
                }
                Label {
                    id: skippedLabel
                    anchors.centerIn: parent
                    text: "пропущено " + modelData.skipped
                    font.pixelSize: 10
                    color: Theme.onSurface
                }
            }
        }

        MapAttribution {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            compact: true
            text: map.attribution
        }
    }

    MapRoundButton {
        objectName: "routeCompass"
        readonly property real turned: ((map.bearing % 360) + 360) % 360
        visible: map.visible && turned > 0.5 && turned < 359.5
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        glyph: "\ue55d"
        tip: "Север сверху"
        contentItem.rotation: map.bearing
        onClicked: map.bearing = 0
    }
}
