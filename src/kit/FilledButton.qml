import QtQuick
import TarvoltMesh

// The kit's filled button (see KitButton).
KitButton {
    variant: "filled"
}
