import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Config

// The radio's channel slots: the active channels by index, the row that adds a channel to the
// lowest free slot, and the ways to share and import channels.
Page {
    id: page

    property string address
    property bool hasBack: true

    title: "Каналы"
    background: Rectangle { color: Theme.background }
    header: AppBar { title: page.title; hasBack: page.hasBack }

    ChannelsController { id: channels; objectName: "channelsController" }

    PageScroll {
        id: flick
        spacing: 20

        SectionCard {
            width: flick.column.width
            Repeater {
                model: channels.rows
                PageRow {
                    required property int slot
                    required title
                    required subtitle
                    required property bool locked
                    objectName: "channelRow" + slot
                    leading: Component {
                        Rectangle {
                            width: 40; height: 40; radius: 20
                            color: Theme.primaryContainer
                            Label {
                                anchors.centerIn: parent
                                text: slot
                                color: Theme.onPrimaryContainer
                                font.pixelSize: Theme.titleMedium
                            }
                        }
                    }
                    trailing: Component {
                        Icon {
                            glyph: locked ? ManageGlyphs.lock : ManageGlyphs.lockOpen
                            color: locked ? Theme.primary : Theme.onSurfaceVariant
                        }
                    }
                    onActivated: Navigation.replace(channels.editorAddress(slot, false))
                }
            }
            PageRow {
                objectName: "addChannelRow"
                visible: channels.addIndex >= 0
                title: "Добавить канал"
                leading: Component { Icon { glyph: ManageGlyphs.add; color: Theme.primary } }
                onActivated: Navigation.replace(channels.editorAddress(channels.addIndex, true))
            }
        }

        SectionCard {
            width: flick.column.width
            PageRow {
                objectName: "shareRow"
                title: "Поделиться QR-кодом"
                leading: Component { Icon { glyph: ManageGlyphs.qrCode; color: Theme.onSurfaceVariant } }
                onActivated: Navigation.replace("/settings/channels/share")
            }
            PageRow {
                objectName: "importRow"
                title: "Импортировать"
                leading: Component { Icon { glyph: ManageGlyphs.download; color: Theme.onSurfaceVariant } }
                onActivated: Navigation.replace("/settings/channels/import")
            }
        }
    }
}
