import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material.impl
import TarvoltMesh.Kit

// The kit's dialog: a raised surface (radius 28) centred over a dimmed window with the title,
// an optional text, the content given as children and the buttons given in `actions` at its
// end. Esc and a press outside close it (`rejected`); Tab moves through its controls only. A
// question without text or content has its buttons 24 pixels under the title, no empty band.
T.Dialog {
    id: control

    property string text
    default property alias body: bodyColumn.data
    property alias actions: actionRow.data
    // Whether anything is shown between the title and the buttons.
    readonly property bool hasBody: bodyColumn.visibleChildren.length > 0

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: parent ? Math.max(280, Math.min(parent.width - 48, 480)) : 480
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding
                             + (implicitHeaderHeight > 0 ? implicitHeaderHeight + spacing : 0)
                             + (implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0))
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    padding: 24
    // The body column's own height: a popup takes the implicit height of a lone child of its
    // content, here the text, even while that is hidden.
    contentHeight: bodyColumn.implicitHeight
    topPadding: hasBody ? 16 : 0
    bottomPadding: hasBody ? 8 : 0
    spacing: 0


    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; easing.type: Easing.OutCubic; duration: 150 }
        NumberAnimation { property: "scale"; from: 0.95; to: 1; easing.type: Easing.OutCubic; duration: 150 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; easing.type: Easing.InCubic; duration: 100 }
    }

    background: Rectangle {
        objectName: "dialogSurface"
        radius: 28
        color: Theme.surfaceContainerHigh
        // On the black theme's page a dark surface alone does not stand out: a hairline edge does.
        border.width: Theme.black ? 1 : 0
        border.color: Theme.outlineVariant
        layer.enabled: true
        layer.effect: ElevationEffect { elevation: 12 }
    }

    header: KitText {
        objectName: "dialogTitle"
        visible: control.title !== ""
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
        text: control.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 24
        color: Theme.onSurface
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    contentItem: Column {
        id: bodyColumn
        objectName: "dialogBody"
        spacing: 16
        KitText {
            objectName: "dialogText"
            visible: control.text !== ""
            width: parent.width
            text: control.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.bodyMedium
            color: Theme.onSurfaceVariant
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    footer: Item {
        visible: actionRow.children.length > 0
        readonly property int gap: control.hasBody ? 8 : 24
        implicitHeight: actionRow.implicitHeight + gap + 16
        Row {
            id: actionRow
            objectName: "dialogActions"
            anchors { right: parent.right; rightMargin: 24; top: parent.top; topMargin: parent.gap }
            spacing: 8
        }
    }

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.4)
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }
    T.Overlay.modeless: Item {}
}
