import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Config

// One channel slot in the generic settings form, with the reserved-name warning, the key button
// and the save bar; a save the node took closes the page.
Page {
    id: page

    property string address
    property bool hasBack: true
    property int channelIndex
    property bool isNew: false

    title: editor.title
    background: Rectangle { color: Theme.background }
    header: AppBar { title: page.title; hasBack: page.hasBack }

    ChannelEditController {
        id: editor
        objectName: "channelEditor"
        index: page.channelIndex
        isNew: page.isNew
        onSaved: Navigation.back()
    }

    BusySpinner {
        anchors.centerIn: parent
        width: 40
        height: 40
        running: editor.loading
        visible: running
    }

    PageScroll {
        id: flick
        visible: !editor.loading
        spacing: 16

        SettingsFormView {
            width: flick.column.width
            model: editor.formModel
        }

        WarningNote {
            objectName: "reservedNote"
            visible: editor.reservedNote !== ""
            width: flick.column.width
            text: editor.reservedNote
        }

        OutlinedButton {
            objectName: "generateKeyButton"
            visible: editor.keyButtonVisible
            enabled: editor.keyButtonEnabled
            text: "Generate channel key"
            icon.name: ManageGlyphs.renew
            onClicked: editor.generateKey()
        }

        SaveBar {
            width: flick.column.width
            model: editor.formModel
            prompt: "Сохранить канал?"
            onConfirmed: editor.save()
        }
    }
}
