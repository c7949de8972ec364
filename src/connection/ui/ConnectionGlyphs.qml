pragma Singleton
import QtQuick

// Icon glyphs of the connection screens (Material Icons font).
QtObject {
    readonly property string bluetooth: "\ue1a7"
    readonly property string bluetoothSearching: "\ue1aa"
    readonly property string wifi: "\ue63e"
    readonly property string radar: "\uf04e"
    readonly property string usb: "\ue1e0"
    readonly property string history: "\ue889"
    readonly property string article: "\uef42"
    readonly property string timer: "\ue425"
    readonly property string received: "\ue0b5"
    readonly property string download: "\uf090"
    readonly property string linkOff: "\ue16f"
    readonly property string cellTower: "\uebba"
    readonly property string schedule: "\ue8b5"
    readonly property string tag: "\ue9ef"
    readonly property string battery: "\ue1a4"
    readonly property string mains: "\uf102"
    readonly property string router: "\ue328"
    readonly property string hub: "\ue9f4"
    readonly property string copy: "\ue14d"
    readonly property string report: "\ue160"
    readonly property string deleteIcon: "\ue872"
    readonly property string close: "\ue5cd"
    readonly property string refresh: "\ue5d5"
}
