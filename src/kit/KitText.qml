import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit

// The kit's text for everything laid out over lines: plain text wrapped between words that keeps
// hyphenated words ("Wi-Fi", "mesh-сети") whole, never ending a line after their hyphen. Every
// text of the screens that wraps is one. Its `text` binds as a Label's; what it draws holds a
// non-breaking hyphen in each hyphenated word, which looks the same.
Label {
    id: control

    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    onTextChanged: Kit.keepWordsWhole(control)
    onTextFormatChanged: Kit.keepWordsWhole(control)
}
