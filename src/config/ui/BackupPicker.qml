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
            width: picker.availableWidth
            // "Name (!id)" over ", резервное копирование …": both whole on a narrow window.
            readonly property int split: modelData.indexOf(", ")
            title: split > 0 ? modelData.substring(0, split) : modelData
            subtitle: split > 0 ? modelData.substring(split + 2) : ""
            wrapsText: true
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
