pragma Singleton
import QtQuick

// Code points of the icon font's glyphs the settings screens use.
QtObject {
    readonly property string add: "\ue145"
    readonly property string backup: "\ue864"
    readonly property string brokenLink: "\ue16f"
    readonly property string copy: "\ue14d"
    readonly property string deleteIcon: "\ue872"
    readonly property string download: "\ue2c4"
    readonly property string editLocation: "\ue568"
    readonly property string key: "\ue73c"
    readonly property string locationOn: "\ue0c8"
    readonly property string myLocation: "\ue55c"
    readonly property string remove: "\ue15b"
    readonly property string renew: "\ue863"
    readonly property string restore: "\ue8b3"
    readonly property string save: "\ue161"
    readonly property string schedule: "\ue8b5"
    readonly property string server: "\ue875"
    readonly property string swapVert: "\ue8d5"
    readonly property string upload: "\ue2c6"
    readonly property string visibility: "\ue8f4"
    readonly property string visibilityOff: "\ue8f5"
    readonly property string wifiOff: "\ue648"
}
