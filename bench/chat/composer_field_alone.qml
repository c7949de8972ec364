// The composer's field alone, for composer_paste_bench --field-qml: a template TextArea in a
// ScrollView of five lines at most, wrapped, as wide as the composer's in the bench's window, with
// the composer's paddings, font size, placeholder and text bound to an object both ways as the
// composer binds it to its controller; without the rest of the composer or the program's window,
// and without watching its viewport (as Qt makes a text edit), so it draws every line of its text.
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T

ScrollView {
    width: 698
    height: Math.min(field.implicitHeight, field.lineHeight * 5 + field.topPadding + field.bottomPadding)
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
    contentWidth: availableWidth

    QtObject {
        id: controller
        property string text
        property int cursorPosition
    }

    T.TextArea {
        id: field
        objectName: "composerField"
        readonly property real lineHeight: fontMetrics.height
        placeholderText: "Сообщение"
        text: controller.text
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        font.pixelSize: 16
        selectByMouse: true
        implicitWidth: Math.max(contentWidth + leftPadding + rightPadding, 120)
        implicitHeight: Math.max(contentHeight, fontMetrics.height) + topPadding + bottomPadding
        leftPadding: 12
        rightPadding: 12
        topPadding: 12
        bottomPadding: 12
        Text {
            x: field.leftPadding
            y: field.topPadding
            width: field.width - field.leftPadding - field.rightPadding
            visible: field.length === 0 && field.preeditText === ""
            text: field.placeholderText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: field.font
        }
        onTextChanged: if (controller.text !== text) controller.text = text
        onCursorPositionChanged: controller.cursorPosition = cursorPosition
        FontMetrics { id: fontMetrics; font: field.font }
    }
}
