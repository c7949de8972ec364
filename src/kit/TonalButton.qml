import QtQuick
import TarvoltMesh

// The kit's tonal button (see KitButton).
KitButton {
    variant: "tonal"
}
