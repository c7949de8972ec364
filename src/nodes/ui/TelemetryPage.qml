import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import TarvoltMesh.Kit
import TarvoltMesh.Nodes

// The telemetry of one kind for one node: period switch, one chart per group, the samples table.
Page {
    id: page

    property var nodeNum
    property string telemetryKind
    property string address
    property bool hasBack: true
    property alias period: view.period
    readonly property NodeRowController facts: NodeRowController { nodeNum: Number(page.nodeNum) }
    readonly property NodeActionsController can: NodeActionsController {
        nodeNum: Number(page.nodeNum)
        shown: page.visible
    }

    title: view.title
    background: Rectangle { color: Theme.background }
    header: AppBar {
        title: view.title
        hasBack: page.hasBack
        scrolled: !flick.atYBeginning
        IconButton {
            enabled: page.can.canRequestTelemetry
            hint: "Запросить"
            icon.name: NodeGlyphs.refresh
            tint: Theme.onSurface
            onClicked: page.can.requestTelemetry(page.telemetryKind)
        }
    }

    // One metric of a chart's legend: its colour's dot and its label, faded while the metric is
    // hidden. A click (the pointer, Space, Enter, a screen reader's press or toggle) hides or shows
    // the metric; a screen reader hears a check box, checked while the metric is shown.
    component LegendEntry: T.CheckBox {
        id: entry

        property color dot
        property bool shown: true
        checked: shown
        // A click does not tick the box: the view's answer does.
        nextCheckState: function() { return checkState }

        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        padding: 2
        focusPolicy: Qt.StrongFocus
        font.pixelSize: Theme.bodySmall

        Accessible.name: text
        Accessible.checkable: true
        Accessible.onPressAction: entry.clicked()
        Accessible.onToggleAction: entry.clicked()
        Keys.onReturnPressed: event => { entry.clicked(); event.accepted = true }
        Keys.onEnterPressed: event => { entry.clicked(); event.accepted = true }

        background: Item { FocusRing { visible: entry.visualFocus; radius: 4 } }
        indicator: null
        // The focus ring stays at full strength on a faded entry.
        contentItem: Row {
            objectName: "legendFace"
            spacing: 6
            opacity: entry.shown ? 1 : 0.35
            Rectangle { width: 10; height: 10; radius: 5; color: entry.dot; anchors.verticalCenter: parent.verticalCenter }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: entry.text
                textFormat: Text.PlainText
                font: entry.font
                color: Theme.onSurface
            }
        }
    }

    TelemetryView {
        id: view
        nodeNum: Number(page.nodeNum)
        kind: page.telemetryKind
    }

    PageScroll {
        id: flick
        clip: true
        spacing: 12
        Label {
            visible: page.facts.exists
            text: page.facts.title
            textFormat: Text.PlainText
            font.pixelSize: Theme.titleMedium
            color: Theme.onSurface
        }
        SegmentedButton {
            objectName: "periodSwitch"
            width: Math.min(flick.column.width, 360)
            showSelectedIcon: false
            model: ["1Ч", "24Ч", "7Д", "Всё"]
            currentIndex: view.period
            onActivated: index => view.period = index
        }
        Label {
            visible: view.sampleCount === 0
            text: "Нет замеров за этот период"
            color: Theme.onSurfaceVariant
        }
        Repeater {
            model: view.chartCards
            SectionCard {
                id: chartCard
                required property string group
                required property string heading
                required property var legend
                required property string single
                required property bool drawn
                required property var chart
                width: flick.column.width
                title: chartCard.heading
                Column {
                    width: parent.width
                    padding: 12
                    spacing: 8
                    Flow {
                        visible: chartCard.legend.length > 0
                        width: parent.width - 24
                        spacing: 12
                        // By count, so that hiding a metric keeps the entries (and the focus on one).
                        Repeater {
                            model: chartCard.legend.length
                            LegendEntry {
                                required property int index
                                readonly property var metric: chartCard.legend[index]
                                text: metric.label
                                dot: metric.color
                                shown: !metric.hidden
                                onClicked: view.toggleHidden(chartCard.group, metric.key)
                            }
                        }
                    }
                    Label {
                        visible: chartCard.single !== ""
                        text: chartCard.single
                        color: Theme.onSurface
                    }
                    TelemetryChart {
                        id: chartItem
                        visible: chartCard.drawn
                        width: parent.width - 24
                        height: visible ? 180 : 0
                        chart: chartCard.chart
                        gridColor: Theme.outlineVariant
                        labelColor: Theme.onSurfaceVariant
                        tooltipColor: Theme.inverseSurface
                        HoverHandler { id: chartHover }
                        // Read again when the chart or the card's colour (the theme) changes under
                        // a resting pointer: the call alone would not tell the binding.
                        readonly property var tipEntries: chartHover.hovered && chartItem.chart && chartItem.tooltipColor.valid
                                                          ? chartItem.tooltipAt(chartHover.point.position.x) : []
                        // The values under the pointer, on an opaque card that stays inside its own
                        // chart.
                        Rectangle {
                            objectName: "chartTooltip"
                            visible: chartHover.hovered && chartItem.tipEntries.length > 0
                            z: 1
                            width: tipColumn.implicitWidth + 16
                            height: tipColumn.implicitHeight + 12
                            x: Math.max(0, Math.min(chartHover.point.position.x + 12, chartItem.width - width))
                            y: Math.max(0, Math.min(chartHover.point.position.y - height - 8, chartItem.height - height))
                            radius: 8
                            color: chartItem.tooltipColor
                            Column {
                                id: tipColumn
                                x: 8
                                y: 6
                                spacing: 2
                                Repeater {
                                    model: chartItem.tipEntries
                                    // Each line's values in its colour (made readable on the
                                    // card), at 12 points.
                                    Text {
                                        required property var modelData
                                        objectName: "chartTooltipEntry"
                                        text: modelData.text
                                        textFormat: Text.PlainText
                                        color: modelData.color
                                        font.pointSize: 12
                                    }
                                }
                            }
                        }
                    }
                    Item {
                        visible: chartCard.drawn
                        width: parent.width - 24
                        height: visible ? 18 : 0
                        Repeater {
                            model: chartCard.chart.ticks || []
                            Label {
                                required property var modelData
                                width: 40
                                horizontalAlignment: Text.AlignHCenter
                                text: modelData.text
                                font.pixelSize: 11
                                color: Theme.onSurfaceVariant
                                x: Math.max(24, Math.min(parent.width - 40,
                                    44 - 20 + (modelData.at - chartItem.chart.from) / (chartItem.chart.to - chartItem.chart.from) * (parent.width - 44)))
                            }
                        }
                    }
                }
            }
        }
        SectionCard {
            visible: view.sampleCount > 0
            width: flick.column.width
            title: "Журнал · " + view.sampleCount
            Flickable {
                width: parent.width
                height: table.implicitHeight + 16
                contentWidth: table.implicitWidth + 24
                flickableDirection: Flickable.HorizontalFlick
                clip: true
                GridLayout {
                    id: table
                    x: 12; y: 8
                    columns: view.columns.length + 1
                    columnSpacing: 16
                    rowSpacing: 4
                    Label { text: "Время"; font.pixelSize: Theme.labelSmall; color: Theme.onSurfaceVariant }
                    Repeater {
                        model: view.columns
                        Label { required property var modelData; Layout.alignment: Qt.AlignRight; text: modelData.head; font.pixelSize: Theme.labelSmall; color: Theme.onSurfaceVariant }
                    }
                    Repeater {
                        model: view.shownRows * (view.columns.length + 1)
                        Label {
                            required property int index
                            readonly property var cell: view.rowCells(Math.floor(index / (view.columns.length + 1)))[index % (view.columns.length + 1)]
                            Layout.alignment: index % (view.columns.length + 1) === 0 ? Qt.AlignLeft : Qt.AlignRight
                            text: cell ? cell.text : ""
                            font.pixelSize: Theme.bodySmall
                            color: cell && cell.error ? Theme.error : Theme.onSurface
                        }
                    }
                }
            }
            TextButton {
                x: 4
                visible: view.shownRows < view.sampleCount
                text: "Показать ещё"
                onClicked: view.showMore()
            }
        }
    }
}
