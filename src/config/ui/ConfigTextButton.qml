import QtQuick
import QtQuick.Controls

// The settings screens' text button (the kit's once the shell offers it).
Button {
    flat: true
}
