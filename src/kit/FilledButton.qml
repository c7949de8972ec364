import QtQuick
import TarvoltMesh.Kit

// The kit's filled button (see KitButton).
KitButton {
    variant: "filled"
}
