import QtQuick
import TarvoltMesh.Kit

// The kit's outlined button (see KitButton).
KitButton {
    variant: "outlined"
}
