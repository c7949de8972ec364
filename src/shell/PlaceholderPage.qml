import QtQuick
import QtQuick.Controls
import TarvoltMesh

// The page of a screen that has not been built yet: its title and a note.
Page {
    id: page

    property string address
    property bool hasBack: false
    // Parameters of the routes this page stands in for.
    property string chatId
    property var nodeNum
    property int channelIndex: -1
    property bool isNew: false
    property string telemetryKind
    property var tracerouteId

    header: AppBar {
        title: page.title
        hasBack: page.hasBack
    }

    EmptyState {
        objectName: "placeholder"
        anchors.fill: parent
        glyph: Icons.construction
        message: "Раздел появится позже"
    }
}
