pragma Singleton
import QtQuick

// Icon font code points of the chat screens.
QtObject {
    readonly property string forum: "\ue0bf"
    readonly property string lock: "\ue897"
    readonly property string lockOpen: "\ue898"
    readonly property string cloud: "\ue2bd"
    readonly property string send: "\ue163"
    readonly property string image: "\ue3f4"
    readonly property string reply: "\ue15e"
    readonly property string filterList: "\ue152"
    readonly property string close: "\ue5cd"
    readonly property string errorOutline: "\ue001"
    readonly property string done: "\ue876"
    readonly property string doneAll: "\ue877"
    readonly property string schedule: "\ue8b5"
    readonly property string search: "\ue8b6"
    readonly property string arrowBack: "\ue5c4"
    readonly property string verified: "\uef76"
    readonly property string gppBad: "\uf012"
    readonly property string sensors: "\ue51e"
    readonly property string callSplit: "\ue0b6"
    readonly property string language: "\ue894"
    readonly property string cellTower: "\uebba"
    readonly property string edit: "\ue3c9"
    readonly property string refresh: "\ue5d5"
    readonly property string contentCopy: "\ue14d"
    readonly property string tag: "\ue54e"
    readonly property string addReaction: "\ue1d3"
    readonly property string arrowDownward: "\ue5db"
    readonly property string chatBubble: "\ue0ca"
}
