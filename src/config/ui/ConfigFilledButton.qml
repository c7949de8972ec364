import QtQuick
import QtQuick.Controls

// The settings screens' filled button (the kit's once the shell offers it).
Button {
    highlighted: true
}
