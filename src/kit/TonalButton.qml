import QtQuick
import TarvoltMesh.Kit

// The kit's tonal button (see KitButton).
KitButton {
    variant: "tonal"
}
