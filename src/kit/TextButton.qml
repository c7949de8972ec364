import QtQuick

// The kit's text button (see KitButton).
KitButton {
    variant: "text"
}
