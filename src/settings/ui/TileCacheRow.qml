import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit
import TarvoltMesh.Settings

// The map cache row: how much the viewed tiles take of the cache's limit, and "Очистить".
MeshTile {
    id: row

    required property var vm

    title: "Кэш карты"
    subtitle: vm.cacheSubtitle
    trailing: Component {
        TextButton {
            objectName: "clearCache"
            text: "Очистить"
            enabled: row.vm.canClearCache
            onClicked: row.vm.clearCache()
        }
    }
    Component.onCompleted: vm.measureCache()
}
