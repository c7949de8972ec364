import QtQuick
import QtQuick.Controls
import TarvoltMesh
import TarvoltMesh.Config

// A choice among key backups: the question and one option per backup. `chosen` gives the
// option's index, or -1 when the dialog was dismissed.
Dialog {
    id: picker

    property var options: []
    signal chosen(int index)

    property int answer: -1
    modal: true
    focus: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(Overlay.overlay ? Overlay.overlay.width - 48 : 520, 520)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onAboutToShow: answer = -1
    onClosed: chosen(answer)

    header: Label {
        padding: 24
        bottomPadding: 8
        text: picker.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.bodyLarge
        color: Theme.onSurface
    }

    contentItem: Column {
        Repeater {
            model: picker.options
            delegate: MeshTile {
                required property int index
                required property string modelData
                width: picker.availableWidth
                title: modelData
                tapAction: function() { picker.answer = index; picker.close() }
                Accessible.role: Accessible.Button
                Accessible.name: modelData
            }
        }
    }
}
