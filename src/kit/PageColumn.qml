import QtQuick
import TarvoltMesh.Kit

// The column of cards and fields of a scrolling page: 16 pixels below the top, centred on a whole
// pixel, 16 pixels from the sides and at most Kit.pageColumnWidth wide. PageScroll, the scrolling
// body of a page, holds one.
Column {
    // The Flickable the column scrolls in.
    required property Flickable flick

    // Centred in an odd width, the column and everything in it would stand between two pixels,
    // every edge and letter drawn blurred.
    x: Math.max(16, Math.floor((flick.width - width) / 2))
    y: 16
    width: Math.min(flick.width - 32, Kit.pageColumnWidth)
}
