import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh
import TarvoltMesh.Nodes

// The telemetry of one kind for one node: period switch, one chart per group, the samples table.
Page {
    id: page

    property var nodeNum
    property string telemetryKind
    property string address
    property bool hasBack: true
    property alias period: view.period
    readonly property var facts: NodesUi.revision >= 0 ? NodesUi.node(Number(nodeNum)) : ({})

    title: view.title
    background: Rectangle { color: Theme.background }
    header: AppBar {
        title: view.title
        hasBack: page.hasBack
        ToolButton {
            enabled: NodesUi.canSend && !!page.facts.onRadio
            ToolTip.text: "Запросить"
            ToolTip.visible: hovered
            contentItem: Icon { glyph: NodeGlyphs.refresh; color: Theme.onSurface; opacity: parent.enabled ? 1 : 0.38 }
            onClicked: NodesUi.run("telemetry", Number(page.nodeNum), page.telemetryKind)
        }
    }

    Connections {
        target: NodesUi
        function onActionFinished(text) { if (page.visible) Toasts.show(text) }
    }

    TelemetryView {
        id: view
        nodeNum: Number(page.nodeNum)
        kind: page.telemetryKind
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true
        ScrollBar.vertical: ScrollBar {}
        Column {
            id: column
            x: 16; y: 16
            width: Math.min(parent.width - 32, 900)
            spacing: 12
            Label {
                visible: !!page.facts.exists
                text: page.facts.title || ""
                textFormat: Text.PlainText
                font.pixelSize: Theme.titleMedium
                color: Theme.onSurface
            }
            Row {
                spacing: 0
                Repeater {
                    model: ["1Ч", "24Ч", "7Д", "Всё"]
                    ChoiceChip {
                        required property int index
                        required property string modelData
                        text: modelData
                        chosen: view.period === index
                        onClicked: view.period = index
                        background: Rectangle {
                            color: view.period === index ? Theme.secondaryContainer : "transparent"
                            border.width: 1
                            border.color: Theme.outline
                            radius: 0
                        }
                        contentItem: Label {
                            text: modelData
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            color: view.period === index ? Theme.onSecondaryContainer : Theme.onSurface
                        }
                        implicitWidth: 72
                    }
                }
            }
            Label {
                visible: view.sampleCount === 0
                text: "Нет замеров за этот период"
                color: Theme.onSurfaceVariant
            }
            Repeater {
                model: view.charts
                SectionCard {
                    required property var modelData
                    width: column.width
                    title: modelData.title
                    Column {
                        width: parent.width
                        padding: 12
                        spacing: 8
                        Flow {
                            visible: modelData.legend.length > 0
                            width: parent.width - 24
                            spacing: 12
                            Repeater {
                                model: modelData.legend
                                Row {
                                    required property var modelData
                                    spacing: 6
                                    opacity: modelData.hidden ? 0.35 : 1
                                    Rectangle { width: 10; height: 10; radius: 5; color: modelData.color; anchors.verticalCenter: parent.verticalCenter }
                                    Label { text: modelData.label; font.pixelSize: Theme.bodySmall; color: Theme.onSurface }
                                    TapHandler { onTapped: view.toggleHidden(legendOwner.groupName, modelData.key) }
                                }
                            }
                        }
                        Item { id: legendOwner; readonly property string groupName: modelData.group; width: 1; height: 0 }
                        Label {
                            visible: modelData.single !== ""
                            text: modelData.single
                            color: Theme.onSurface
                        }
                        TelemetryChart {
                            id: chartItem
                            visible: modelData.drawn
                            width: parent.width - 24
                            height: visible ? 180 : 0
                            chart: modelData
                            gridColor: Theme.outlineVariant
                            labelColor: Theme.onSurfaceVariant
                            HoverHandler { id: chartHover }
                            readonly property var tipEntries: chartHover.hovered ? chartItem.tooltipAt(chartHover.point.position.x) : []
                            ToolTip {
                                objectName: "chartTooltip"
                                visible: chartHover.hovered && chartItem.tipEntries.length > 0
                                x: Math.min(chartHover.point.position.x + 12, chartItem.width - width)
                                y: Math.max(0, chartHover.point.position.y - height - 8)
                                // The entries keep their lines' colours: a surface behind them, not the usual dark tip.
                                background: Rectangle {
                                    color: Theme.surfaceContainerHighest
                                    radius: 4
                                    border.width: 1
                                    border.color: Theme.outlineVariant
                                }
                                contentItem: Column {
                                    spacing: 2
                                    Repeater {
                                        model: chartItem.tipEntries
                                        Label {
                                            required property var modelData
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
                            visible: modelData.drawn
                            width: parent.width - 24
                            height: visible ? 18 : 0
                            Repeater {
                                model: modelData.ticks || []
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
                width: column.width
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
                Button {
                    visible: view.shownRows < view.sampleCount
                    flat: true
                    text: "Показать ещё"
                    onClicked: view.showMore()
                }
            }
        }
    }
}
