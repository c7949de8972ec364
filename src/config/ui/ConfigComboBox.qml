import QtQuick
import QtQuick.Controls

// The settings screens' drop-down (the kit's themed drop-down once the shell offers it); the
// rows that use it show its label.
ComboBox {
    property string label
    Accessible.name: label
}
