import QtQuick
import QtQuick.Controls
import TarvoltMesh
import TarvoltMesh.Kit

// A tab's icon with its badge: a count ("99+" above 99) or a small dot. A tab whose icon font
// has no outlined glyph draws its unselected icon as the filled glyph's outline (`outlined`).
Icon {
    id: icon

    property string badge: ""
    property bool dot: false
    property color tint: Theme.onSurfaceVariant
    property bool outlined: false

    objectName: "tabIcon"
    color: outlined ? "transparent" : tint
    style: outlined ? Text.Outline : Text.Normal
    styleColor: tint

    size: 24

    Rectangle {
        id: badgeBox
        objectName: "badge"
        visible: icon.badge !== ""
        x: icon.width - 8
        y: -4
        height: 16
        width: Math.max(16, (count ? count.implicitWidth : 0) + 8)
        radius: 8
        color: Theme.error

        // The count's text, made the first time there is a count (most tabs never have one)
        // and kept from then on.
        property Item count: null
        function makeCount() {
            if (visible && !count)
                count = countComponent.createObject(badgeBox)
        }
        onVisibleChanged: makeCount()
        Component.onCompleted: makeCount()
        Component {
            id: countComponent
            Label {
                // The destination's description says it.
                Accessible.ignored: true
                anchors.centerIn: parent
                text: icon.badge
                textFormat: Text.PlainText
                font.pixelSize: Theme.labelSmall
                font.weight: Font.Medium
                color: Theme.onError
            }
        }
    }

    Rectangle {
        objectName: "dot"
        visible: icon.dot && icon.badge === ""
        x: icon.width - 4
        y: -1
        width: 6
        height: 6
        radius: 3
        color: Theme.error
    }
}
