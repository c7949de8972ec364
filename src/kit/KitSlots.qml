pragma Singleton
import QtQuick
import TarvoltMesh.Kit

// What the program's frame puts into the kit's controls: the link badge at the end of every app
// bar (null: none).
QtObject {
    property Component linkBadge: null
}
