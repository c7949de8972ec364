import QtQuick
import QtQuick.Controls

// The settings screens' switch (the kit's themed switch once the shell offers it).
Switch {
    Accessible.role: Accessible.CheckBox
}
