import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Config

// The device page's extra view: the computer's time zone into the form.
Column {
    id: extras

    required property ConfigSectionController controller
    required property Page page

    spacing: 20


    SectionCard {
        width: extras.width
        MeshTile {
            objectName: "phoneTimeZone"
            title: "Использовать часовой пояс телефона"
            subtitle: "Часовой пояс дат на экране и журнале устройства."
            leading: Component { Icon { glyph: ConfigGlyphs.schedule; color: Theme.onSurfaceVariant } }
            tapAction: extras.controller.form !== null && !extras.controller.form.saving
                       ? function() { extras.controller.usePhoneTimeZone() } : null
            Accessible.role: Accessible.Button
            Accessible.name: title
        }
    }
}
