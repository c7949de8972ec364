import QtQuick

// The kit's outlined button (see KitButton).
KitButton {
    variant: "outlined"
}
