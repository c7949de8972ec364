pragma Singleton
import QtQuick

// Icon font code points of the chat screens (the marks of a bubble's footer are drawn by
// BubbleFooter, which holds their own).
QtObject {
    readonly property string forum: "\ue0bf"
    readonly property string lock: "\ue897"
    readonly property string lockOpen: "\ue898"
    readonly property string cloud: "\ue2bd"
    readonly property string send: "\ue163"
    readonly property string image: "\ue3f4"
    readonly property string reply: "\ue15e"
    readonly property string filterList: "\ue152"
    readonly property string filterListOff: "\ueb57"
    readonly property string keyOff: "\ueb84"
    readonly property string close: "\ue5cd"
    readonly property string errorOutline: "\ue001"
    readonly property string search: "\ue8b6"
    readonly property string arrowBack: "\ue5c4"
    readonly property string refresh: "\ue5d5"
    readonly property string contentCopy: "\ue14d"
    readonly property string tag: "\ue54e"
    readonly property string addReaction: "\ue1d3"
    readonly property string arrowDownward: "\ue5db"
    readonly property string chatBubble: "\ue0ca"
    // The gateway chip's antenna.
    readonly property string relay: "\uebba"
}
