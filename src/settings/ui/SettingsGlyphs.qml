pragma Singleton
import QtQuick

// Code points of the icon font's glyphs the settings screens use.
QtObject {
    readonly property string add: "\ue145"
    readonly property string block: "\ue14b"
    readonly property string check: "\ue5ca"
    readonly property string close: "\ue5cd"
    readonly property string code: "\ue86f"
    readonly property string contentCopy: "\ue14d"
    readonly property string deleteIcon: "\ue872"
    readonly property string fileOpen: "\ueaf3"
    readonly property string globe: "\ue80b"
    readonly property string info: "\ue88e"
    readonly property string moreVert: "\ue5d4"
    readonly property string plus: "\ue145"
    readonly property string save: "\ue161"
    readonly property string search: "\ue8b6"
    readonly property string storage: "\ue1db"
    readonly property string update: "\ue923"
    readonly property string visibilityOff: "\ue8f5"
}
