import QtQuick
import TarvoltMesh.Kit

// The kit's text button (see KitButton).
KitButton {
    variant: "text"
}
