import QtQuick
import QtQuick.Controls

// The settings screens' tonal button (the kit's once the shell offers it).
Button {
}
