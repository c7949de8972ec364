import QtQuick

// A corner of a bubble that touches a neighbour of its group, squared to the smaller of its two
// radii: drawn over the bubble's round corner on the side whose radius is under 16 px.
Rectangle {
    // The radii of the bubble's two corners on this edge (16 is round).
    property int leftRadius: 16
    property int rightRadius: 16
    readonly property int r: Math.min(leftRadius, rightRadius)

    visible: r < 16
    width: 16
    height: 16
    radius: visible ? r : 0
    x: leftRadius < 16 ? 0 : parent.width - 16
}
