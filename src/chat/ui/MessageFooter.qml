import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Chat

// A bubble's footer: lock, signature and source marks, the gateway chip, the time and the delivery
// mark, drawn in one item; one hover handler tells the hint of the mark under the pointer.
BubbleFooter {
    id: meta

    objectName: "bubbleFooter"
    topPadding: 2
    pixelSize: Theme.labelSmall
    outline: Theme.outline
    timeColor: Theme.onSurfaceVariant
    onSurface: Theme.onSurface
    primary: Theme.primary
    error: Theme.error
    HoverHandler { id: metaHover }
    readonly property string tip: metaHover.hovered
                                  ? meta.tipAt(metaHover.point.position.x, metaHover.point.position.y) : ""
    Loader {
        active: meta.tip !== ""
        visible: active
        sourceComponent: KitToolTip {
            parent: meta
            x: Math.max(0, Math.min(meta.width - implicitWidth, metaHover.point.position.x - implicitWidth / 2))
            text: meta.tip
            delay: 0
            visible: true
        }
    }
}
