import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit

// One figure of the link: a small icon and the value; the label shows as a tooltip on tap and
// on hover.
Item {
    id: metric

    property string glyph
    property string value
    property string label
    property bool tapped: false

    // Read as one text: what the figure is and its value.
    Accessible.role: Accessible.StaticText
    Accessible.name: label + ": " + value

    implicitWidth: row.implicitWidth
    implicitHeight: Math.max(32, row.implicitHeight)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            glyph: metric.glyph
            size: 16
            color: Theme.onSurfaceVariant
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            Accessible.ignored: true
            text: metric.value
            textFormat: Text.PlainText
            font.pixelSize: Theme.bodyMedium
            color: Theme.onSurface
        }
    }

    HoverHandler { id: hover }
    TapHandler {
        onTapped: {
            metric.tapped = true
            untap.restart()
        }
    }
    Timer { id: untap; interval: 3000; onTriggered: metric.tapped = false }

    Loader {
        active: hover.hovered || metric.tapped
        sourceComponent: KitToolTip {
            parent: metric
            text: metric.label
            visible: true
        }
    }
}
