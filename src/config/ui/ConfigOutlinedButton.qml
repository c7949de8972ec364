import QtQuick
import QtQuick.Controls

// The settings screens' outlined button (the kit's once the shell offers it).
Button {
}
