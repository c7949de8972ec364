import QtQuick
import TarvoltMesh.Kit

// A choice among key backups: the question and one option per backup. `chosen` gives the
// option's index, or -1 when the dialog was dismissed.
KitDialog {
    id: picker

    property var options: []
    signal chosen(int index)

    property int answer: -1
    width: parent ? Math.max(280, Math.min(parent.width - 48, 520)) : 520
    onAboutToShow: answer = -1
    onClosed: chosen(answer)

    Repeater {
        model: picker.options
        delegate: MeshTile {
            required property int index
            required property string modelData
            // The date at the end ("Thu, Dec 17") is never broken over two lines.
            readonly property string datePrefix: ", резервное копирование "
            readonly property int dateAt: modelData.lastIndexOf(datePrefix)
            objectName: "pickerOption" + index
            width: picker.availableWidth
            // One line of text an option, wrapping only where the window is too narrow for it.
            title: dateAt < 0 ? modelData
                              : modelData.substring(0, dateAt + datePrefix.length)
                                + modelData.substring(dateAt + datePrefix.length).replace(/ /g, "\u00a0")
            wrapsText: true
            // An option closes the dialog with its choice: no chevron, it leads nowhere further.
            trailing: Item {}
            tapAction: function() { picker.answer = index; picker.close() }
            Accessible.role: Accessible.Button
            Accessible.name: modelData
        }
    }

    actions: [
        TextButton {
            objectName: "pickerCancel"
            text: "Отмена"
            onClicked: picker.close()
        }
    ]
}
