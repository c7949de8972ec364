import QtQuick

// The kit's filled button (see KitButton).
KitButton {
    variant: "filled"
}
