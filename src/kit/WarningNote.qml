import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit

// A warning in orange: a triangle at the top of the first line, then the text, wrapped.
Row {
    id: note

    property string text

    spacing: 8

    Icon {
        glyph: Icons.warning
        size: 16
        color: Theme.warning
    }
    KitText {
        width: note.width - 24
        text: note.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.bodySmall
        color: Theme.warning
    }
}
