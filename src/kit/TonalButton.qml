import QtQuick

// The kit's tonal button (see KitButton).
KitButton {
    variant: "tonal"
}
