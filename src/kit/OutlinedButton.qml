import QtQuick
import TarvoltMesh

// The kit's outlined button (see KitButton).
KitButton {
    variant: "outlined"
}
