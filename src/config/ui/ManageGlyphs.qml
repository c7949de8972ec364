pragma Singleton
import QtQuick

// Code points of the icon font's glyphs on the channel, backup and administration pages.
QtObject {
    readonly property string add: "\ue145"
    readonly property string qrCode: "\uef6b"
    readonly property string download: "\ue2c4"
    readonly property string upload: "\ue2c6"
    readonly property string lock: "\ue897"
    readonly property string lockOpen: "\ue898"
    readonly property string restart: "\uf053"
    readonly property string power: "\ue8ac"
    readonly property string storage: "\ue1db"
    readonly property string restore: "\ue8b3"
    readonly property string renew: "\ue863"
    readonly property string copy: "\ue14d"
    readonly property string paste: "\ue14f"
    readonly property string checked: "\ue834"
    readonly property string unchecked: "\ue835"
}
