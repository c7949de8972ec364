pragma Singleton
import QtQuick

// Code points of the icon font's glyphs the program uses.
QtObject {
    readonly property string arrowBack: "\ue5c4"
    readonly property string chatBubble: "\ue0ca"
    readonly property string chatBubbleOutline: "\ue0cb"
    readonly property string check: "\ue5ca"
    readonly property string checkCircle: "\ue86c"
    readonly property string chevronRight: "\ue5cc"
    readonly property string close: "\ue5cd"
    readonly property string construction: "\uea3c"
    readonly property string error: "\ue000"
    readonly property string globe: "\ue894"
    readonly property string hub: "\ue9f4"
    readonly property string info: "\ue88e"
    readonly property string link: "\ue157"
    readonly property string map: "\ue55b"
    readonly property string search: "\ue8b6"
    readonly property string settings: "\ue8b8"
    readonly property string warning: "\uf083"
}
