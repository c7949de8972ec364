import QtQuick
import QtQuick.Layouts

// The buttons of a dialog, right-aligned in one row.
Item {
    default property alias buttons: row.data

    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 16

    RowLayout {
        id: row
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
    }
}
