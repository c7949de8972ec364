import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit

// The scrolling body of a page: its cards and fields, given as children, in a PageColumn that
// scrolls vertically, stops at its ends and shows a scroll bar. It fills the page unless the
// page anchors it otherwise; `column` is the column (its width is the one of full-width cards).
//
//   PageScroll {
//       id: flick
//       spacing: 16
//       SectionCard { width: flick.column.width }
//   }
Flickable {
    id: flick

    default property alias content: column.data
    readonly property alias column: column
    property alias spacing: column.spacing
    // Free space above and below the column.
    property real topSpace: 16
    property real bottomSpace: 16

    anchors.fill: parent
    contentWidth: width
    contentHeight: column.y + column.implicitHeight + bottomSpace
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    PageColumn {
        id: column
        flick: flick
        y: flick.topSpace
    }
}
