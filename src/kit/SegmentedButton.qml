import QtQuick
import QtQuick.Templates as T
import TarvoltMesh.Kit

// The kit's segmented button: one choice out of a few, as outlined segments in a pill, a divider
// between two segments; the chosen one is filled and carries a check unless `showSelectedIcon` is
// off. The segments are equal
// while that shows every label whole, else each is as wide as its label needs plus an equal share
// of what is left (`neededWidth` is the least width that shows them all). Where even that is
// too narrow, the room around the labels and then the labels themselves may get smaller, down to
// `minimumPixelSize`, before they are cut. Tab reaches each segment, the arrow keys move the
// choice, Space and Enter choose the focused segment.
FocusScope {
    id: control

    // The segments' texts.
    property var model: []
    property int currentIndex: -1
    // Whether the chosen segment carries the check mark before its label.
    property bool showSelectedIcon: true
    // Per segment, false for one that cannot be chosen (drawn disabled, skipped by the arrow
    // keys); empty: every segment can.
    property var segmentsEnabled: []
    readonly property int count: repeater.count
    // The smallest size the labels shrink to where the segments are too narrow for them at their
    // own size; by default they keep it and are cut instead. A button that may shrink its labels
    // first narrows the room around them (24 to 16), then makes them smaller a pixel at a time.
    property int minimumPixelSize: Theme.labelLarge
    // The chosen one's check (26, none without it).
    readonly property int checkWidth: showSelectedIcon ? 26 : 0
    // The label sizes tried, largest first, and the labels measured at each of them.
    readonly property var labelSizes: {
        const sizes = []
        for (let size = Theme.labelLarge; size >= Math.min(minimumPixelSize, Theme.labelLarge); --size)
            sizes.push(size)
        return sizes
    }
    readonly property var labelTexts: {
        const texts = []
        const source = model || []
        for (let i = 0; i < (source.length || 0); ++i)
            texts.push(String(source[i]))
        return texts
    }
    // The looks tried in turn until every label fits: a label size (its index in labelSizes) and
    // the room around a label.
    readonly property var looks: {
        const list = [{ size: 0, padding: 24 }]
        for (let k = 0; labelSizes.length > 1 && k < labelSizes.length; ++k)
            list.push({ size: k, padding: 16 })
        return list
    }
    // Each segment's label with its room, in a look.
    function widthsAt(look) {
        const widths = []
        const n = labelTexts.length
        for (let i = 0; i < n && measures.count === labelSizes.length * n; ++i) {
            const label = measures.itemAt(look.size * n + i)
            widths.push(Math.ceil(label ? label.implicitWidth : 0) + look.padding)
        }
        return widths
    }
    function sum(widths) { return widths.reduce((total, width) => total + width, 0) }
    readonly property real neededWidth: sum(widthsAt(looks[0])) + checkWidth
    // The first look that shows every label whole, else the last one (whose labels are cut).
    readonly property var look: {
        for (let k = 0; k < looks.length; ++k) {
            if (sum(widthsAt(looks[k])) + checkWidth <= width)
                return looks[k]
        }
        return looks[looks.length - 1]
    }
    readonly property int labelPixelSize: labelSizes[look.size]
    readonly property int labelPadding: look.padding
    readonly property var labelWidths: widthsAt(look)
    readonly property real fittedWidth: sum(labelWidths) + checkWidth
    readonly property bool equalSegments: Math.max(0, ...labelWidths) + checkWidth <= width / Math.max(1, labelWidths.length)

    // Whole pixels, the last segment taking what rounding leaves: the dividers fall on pixels.
    readonly property var segmentWidths: {
        const n = labelWidths.length
        const widths = []
        let used = 0
        for (let i = 0; i < n; ++i) {
            let w = width / n
            if (!equalSegments && width >= fittedWidth)
                w = labelWidths[i] + (i === currentIndex ? checkWidth : 0) + (width - fittedWidth) / n
            w = i === n - 1 ? width - used : Math.floor(w)
            used += w
            widths.push(w)
        }
        return widths
    }

    // The labels as a segment draws them, measured at every size tried.
    Repeater {
        id: measures
        model: control.labelSizes.length * control.labelTexts.length
        Text {
            required property int index
            visible: false
            text: control.labelTexts[index % control.labelTexts.length]
            textFormat: Text.PlainText
            font.pixelSize: control.labelSizes[Math.floor(index / control.labelTexts.length)]
            font.weight: Font.Medium
        }
    }

    function segmentEnabled(index) {
        return enabled && (index >= segmentsEnabled.length || segmentsEnabled[index] !== false)
    }

    signal activated(int index)

    function choose(index) {
        if (index < 0 || index >= count || !segmentEnabled(index))
            return
        activated(index)
        // A page that binds currentIndex to its controller has taken it over by now.
        if (currentIndex !== index)
            currentIndex = index
    }

    // Equal segments; set the width to what the longest label needs.
    implicitWidth: Math.max(1, count) * 96
    implicitHeight: 40
    Accessible.role: Accessible.Grouping

    Row {
        id: row
        anchors.fill: parent

        Repeater {
            id: repeater
            model: control.model

            T.AbstractButton {
                id: segment
                required property int index
                required property var modelData
                readonly property bool chosen: control.currentIndex === index
                readonly property bool first: index === 0
                readonly property bool last: index === repeater.count - 1
                readonly property color contentColor: !enabled ? Theme.disabledContent
                                                      : chosen ? Theme.onSecondaryContainer : Theme.onSurface

                objectName: "segment" + index
                width: control.segmentWidths[index] || 0
                height: control.height
                enabled: control.segmentEnabled(index)
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                checkable: false
                checked: chosen
                text: String(modelData)

                Accessible.role: Accessible.RadioButton
                Accessible.name: text
                Accessible.checkable: true
                Accessible.checked: chosen

                Keys.onLeftPressed: control.moveBy(-1)
                Keys.onRightPressed: control.moveBy(1)
                Keys.onReturnPressed: control.choose(index)
                Keys.onEnterPressed: control.choose(index)
                onClicked: control.choose(index)

                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, parent.width)
                        spacing: 8
                        Icon {
                            objectName: "segmentCheck"
                            visible: segment.chosen && control.showSelectedIcon
                            anchors.verticalCenter: parent.verticalCenter
                            glyph: "\ue5ca"
                            size: 18
                            color: segment.contentColor
                        }
                        Text {
                            id: label
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, segment.width - control.labelPadding - (segment.chosen ? control.checkWidth : 0))
                            text: segment.text
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: control.labelPixelSize
                            font.weight: Font.Medium
                            color: segment.contentColor
                        }
                    }
                }

                background: Item {
                    // A pill cut into segments: round outer ends, straight inner joins.
                    Item {
                        anchors.fill: parent
                        clip: true
                        Rectangle {
                            x: segment.first ? 0 : -height / 2
                            width: parent.width + (segment.first ? 0 : height / 2) + (segment.last ? 0 : height / 2)
                            height: parent.height
                            radius: height / 2
                            color: segment.chosen ? Theme.secondaryContainer : "transparent"
                            border.width: 1
                            border.color: segment.enabled ? Theme.outline : Qt.alpha(Theme.onSurface, 0.12)

                            Rectangle {
                                anchors.fill: parent
                                radius: parent.radius
                                color: segment.contentColor
                                opacity: !segment.enabled ? 0 : segment.pressed ? 0.12 : segment.visualFocus ? 0.08
                                                              : segment.hovered ? 0.08 : 0
                            }
                        }
                    }
                    // The divider to the previous segment.
                    Rectangle {
                        objectName: "segmentDivider"
                        visible: !segment.first
                        width: 1
                        height: parent.height
                        color: segment.enabled || control.segmentEnabled(segment.index - 1)
                               ? Theme.outline : Qt.alpha(Theme.onSurface, 0.12)
                    }
                    FocusRing {
                        visible: segment.visualFocus
                        radius: segment.first || segment.last ? height / 2 : 4
                    }
                }
            }
        }
    }

    function moveBy(step) {
        const from = currentIndex < 0 ? 0 : currentIndex
        let to = from + step
        while (to >= 0 && to < count && !segmentEnabled(to))
            to += step
        if (to < 0 || to >= count)
            to = from
        const item = repeater.itemAt(to)
        if (item)
            item.forceActiveFocus(Qt.TabFocusReason)
        if (to !== currentIndex)
            choose(to)
    }
}
