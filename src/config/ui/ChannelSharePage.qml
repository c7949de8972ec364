import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Config

// Sharing channels: the slots to include, whether the link replaces the receiver's channels, and
// the link as a QR code and as text to copy.
Page {
    id: page

    property string address
    property bool hasBack: true

    title: "Поделиться QR-кодом"
    background: Rectangle { color: Theme.background }
    header: AppBar { title: page.title; hasBack: page.hasBack }

    ChannelShareController {
        id: share
        objectName: "shareController"
        onToast: (text, kind) => kind === 1 ? Toasts.success(text) : Toasts.show(text)
    }

    PageScroll {
        id: flick
        spacing: 20

        SectionCard {
            width: flick.column.width
            title: "Включить"
            Repeater {
                model: share.rows
                PageRow {
                    required property int slot
                    required title
                    required property bool checked
                    objectName: "includeRow" + slot
                    checkable: true
                    leading: Component {
                        Icon {
                            glyph: checked ? ManageGlyphs.checked : ManageGlyphs.unchecked
                            color: checked ? Theme.primary : Theme.onSurfaceVariant
                        }
                    }
                    onActivated: share.setChosen(slot, !checked)
                }
            }
        }

        SectionCard {
            width: flick.column.width
            Item {
                width: parent.width
                implicitHeight: replaceColumn.implicitHeight + 24
                Column {
                    id: replaceColumn
                    x: 16
                    y: 12
                    width: parent.width - 32
                    spacing: 4
                    KitSwitch {
                        objectName: "replaceSwitch"
                        width: parent.width
                        text: "Заменить каналы"
                        checked: share.replace
                        onToggled: share.replace = checked
                    }
                    KitText {
                        width: parent.width
                        text: share.replaceNote
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: Theme.bodyMedium
                        color: Theme.onSurfaceVariant
                    }
                }
            }
        }

        Column {
            visible: share.link !== ""
            width: flick.column.width
            spacing: 12

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 260 + 32
                height: width
                color: "white"
                radius: 4
                QrCodeItem {
                    objectName: "qrCode"
                    x: 16; y: 16
                    width: 260; height: 260
                    text: share.link
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "QR-код ссылки на каналы"
                }
            }
            TextEdit {
                objectName: "linkText"
                width: parent.width
                readOnly: true
                selectByMouse: true
                selectByKeyboard: true
                activeFocusOnTab: true
                wrapMode: TextEdit.WrapAnywhere
                horizontalAlignment: TextEdit.AlignHCenter
                textFormat: TextEdit.PlainText
                text: share.link
                color: Theme.onSurfaceVariant
                selectionColor: Theme.primaryContainer
                selectedTextColor: Theme.onPrimaryContainer
                font.pixelSize: Theme.bodySmall
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            OutlinedButton {
                objectName: "copyButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Копировать"
                icon.name: ManageGlyphs.copy
                onClicked: share.copy()
            }
        }
    }
}
