import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Config

// One radio configuration section ("/settings/lora"): the stored section as a form with its
// extra views and save bar, or a message while there is nothing to edit.
Page {
    id: sectionPage
    objectName: "configSectionPage"

    property string address
    property bool hasBack: true

    // The router hands pages of their own only their parameters: the section is the one of the
    // address being opened.
    ConfigSectionController {
        id: controller
        objectName: "sectionController"
        address: sectionPage.address !== "" ? sectionPage.address : Navigation.location
    }

    title: controller.title
    background: Rectangle { color: Theme.background }
    header: AppBar {
        title: sectionPage.title
        hasBack: sectionPage.hasBack
    }

    EmptyState {
        objectName: "sectionMessage"
        anchors.fill: parent
        visible: controller.message !== ""
        glyph: ConfigGlyphs.brokenLink
        message: controller.message
    }

    BusySpinner {
        anchors.centerIn: parent
        width: 40
        height: 40
        visible: controller.state === ConfigSectionController.Waiting
        running: visible
    }

    PageScroll {
        id: flick
        objectName: "sectionForm"
        visible: controller.state === ConfigSectionController.Editing && controller.form !== null
        bottomSpace: 32
        spacing: 20

        // The field cards; while the radio cannot send they take no pointer input and keep
        // their look (the extra views and the save bar stay live).
        Item {
            width: flick.column.width
            height: form.implicitHeight
            visible: form.implicitHeight > 0

            SettingsFormView {
                id: form
                width: parent.width
                model: controller.form
                inlineGroup: controller.inlineGroup
                inlineComponent: fixedPosition
            }
            MouseArea {
                objectName: "inputBlocker"
                anchors.fill: parent
                visible: !controller.canSend
                acceptedButtons: Qt.AllButtons
                hoverEnabled: true
                preventStealing: true
                onWheel: (wheel) => { wheel.accepted = false }
            }
        }

        // The view the section's row names, from this module; loaded once the section is known.
        Loader {
            id: extras
            objectName: "sectionExtras"
            readonly property string view: controller.extraView
            width: flick.column.width
            function load() {
                if (view !== "" && status === Loader.Null)
                    setSource(Qt.resolvedUrl(view + ".qml"), { controller: controller, page: sectionPage })
            }
            onViewChanged: load()
            Component.onCompleted: load()
        }

        SaveBar {
            width: flick.column.width
            model: controller.form
            prompt: controller.prompt
            onConfirmed: controller.save()
        }
    }

    Component {
        id: fixedPosition
        Column {
            width: flick.column.width
            FixedPositionTile {
                width: parent.width
                visible: controller.showFixedPosition
                page: sectionPage
            }
        }
    }
}
