import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import TarvoltMesh.Kit
import TarvoltMesh.Config

// The parts of a configuration file to write, chosen by the user, with what writing them means.
KitDialog {
    id: dialog

    property ProfileReview review
    signal write()

    title: "Импорт настроек"
    width: parent ? Math.max(280, Math.min(parent.width - 32, 468)) : 468

    // What the dialog takes besides its rows: title, buttons, paddings and 24 above and below
    // it in the window.
    readonly property real chromeHeight: implicitHeaderHeight + implicitFooterHeight + topPadding + bottomPadding + 48

    // The rows and notes scroll when the window is too low for them: the whole dialog stays in
    // the window, the last line reachable above the buttons.
    Flickable {
        id: rows
        objectName: "reviewRows"
        // The scroll bar stands in the dialog's right padding, beside the rows and notes rather
        // than over their ends.
        width: dialog.availableWidth + bar.width + 4
        height: Math.min(content.implicitHeight,
                         Math.max(120, (dialog.parent ? dialog.parent.height : 600) - dialog.chromeHeight))
        contentWidth: dialog.availableWidth
        contentHeight: content.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // While rows or notes lie below the visible part, the bar stays shown: the cut at the
        // bottom edge alone does not tell that there is more. At the end it is the bar every
        // other list has, shown while the rows move.
        ScrollBar.vertical: ScrollBar {
            id: bar
            // A dialog lies over the window, outside the page whose theme the bar would follow:
            // told here, its handle reads on a dark dialog too.
            Material.theme: Theme.dark ? Material.Dark : Material.Light
            policy: rows.contentHeight > rows.height + 0.5 && !rows.atYEnd ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }

        Column {
            id: content
            width: parent.width
            spacing: 8

            Repeater {
                model: dialog.review
                PageRow {
                    required property int index
                    required property string label
                    required property string steps
                    required property bool chosen
                    objectName: "reviewRow" + index
                    width: content.width
                    checkable: true
                    checked: chosen
                    title: label
                    wrapsText: true
                    subtitleElement: Component {
                        KitText {
                            text: steps
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: Theme.bodySmall
                            color: Theme.onSurfaceVariant
                        }
                    }
                    leading: Component {
                        Icon {
                            glyph: chosen ? ManageGlyphs.checked : ManageGlyphs.unchecked
                            color: chosen ? Theme.primary : Theme.onSurfaceVariant
                        }
                    }
                    onActivated: dialog.review.setChosen(index, !chosen)
                }
            }
            Repeater {
                model: dialog.review ? [dialog.review.securityNote, dialog.review.lastNote, dialog.review.skippedNote,
                                        dialog.review.rebootNote] : []
                KitText {
                    required property string modelData
                    visible: modelData !== ""
                    width: content.width
                    leftPadding: 16
                    rightPadding: 16
                    text: modelData
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.bodySmall
                    color: Theme.onSurfaceVariant
                }
            }
        }
    }

    actions: [
        TextButton {
            objectName: "cancelButton"
            text: "Отмена"
            onClicked: dialog.close()
        },
        FilledButton {
            objectName: "writeButton"
            text: "Записать"
            enabled: !!dialog.review && dialog.review.canWrite
            onClicked: { dialog.write(); dialog.close() }
        }
    ]
}
