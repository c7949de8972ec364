import QtQuick
import QtQuick.Controls
import TarvoltMesh
import TarvoltMesh.Kit

// An address that leads to no screen.
Page {
    id: page

    property string address

    title: "Страница не найдена"
    header: AppBar {
        title: page.title
        hasBack: true
    }

    EmptyState {
        anchors.fill: parent
        glyph: Icons.error
        message: "Нет экрана по адресу " + page.address
    }
}
