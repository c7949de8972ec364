import QtQuick
import TarvoltMesh

// The kit's text button (see KitButton).
KitButton {
    variant: "text"
}
