import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Config

// The security page's extra view: the signature note, the key tiles and backup card, the admin
// key note.
Column {
    id: extras

    required property ConfigSectionController controller
    required property Page page

    spacing: 20

    SecurityExtraFacts { id: facts; controller: extras.controller }


    WarningNote {
        width: extras.width
        visible: facts.showSignatureNote
        text: "This device has not reported whether it supports packet signature verification. Update its firmware to configure this setting."
    }
    SecurityKeyCards {
        width: extras.width
        form: extras.controller.form
        page: extras.page
    }
    WarningNote {
        width: extras.width
        visible: facts.showAdminKeyNote
        text: "An admin key must be set before enabling managed mode."
    }
}
