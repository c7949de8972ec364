import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Templates as T
import TarvoltMesh.Kit
import TarvoltMesh.Chat

// The input area: the message being answered, the byte counter, the text field (Enter sends,
// Shift+Enter starts a new line), the picture button, the compression level and send.
Rectangle {
    id: composerArea

    property alias chatId: controller.chatId
    property alias conversation: controller.conversation
    readonly property alias controller: controller
    readonly property alias field: field
    // Esc in the empty field: the user is done with this conversation and goes back to the list.
    signal leaveRequested()

    color: Theme.surfaceContainerLow
    implicitHeight: column.implicitHeight + 8

    ComposerController {
        id: controller
        level: ChatUi.chat ? ChatUi.chat.settings.glyphZipLevel : 0
        canSend: ChatUi.canSend
        onToast: function(text, kind) {
            if (kind === 2) Toasts.error(text)
            else if (kind === 1) Toasts.success(text)
            else Toasts.show(text)
        }
        onFocusRequested: field.forceActiveFocus()
        onBlurRequested: field.focus = false
    }

    Connections {
        target: controller.conversation
        function onReplyFocus() { field.forceActiveFocus() }
    }

    // A text the composer put in the field itself leaves the cursor where the composer says (a
    // replaced text would otherwise put it in front).
    Connections {
        target: controller
        function onCursorPositionChanged() {
            if (field.cursorPosition !== controller.cursorPosition)
                field.cursorPosition = controller.cursorPosition
        }
    }

    // A thin line along the top edge.
    Rectangle { width: parent.width; height: 1; color: Theme.outlineVariant }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: 4; leftMargin: 12; rightMargin: 8 }
        spacing: 2

        RowLayout {
            objectName: "replyBar"
            Layout.fillWidth: true
            visible: !!controller.conversation && controller.conversation.hasReply
            spacing: 8
            Icon { glyph: ChatGlyphs.reply; size: 16; color: Theme.primary }
            Label {
                Layout.fillWidth: true
                text: controller.conversation ? controller.conversation.replyAuthor + ": " + controller.conversation.replyBody : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: Theme.bodySmall
                color: Theme.onSurfaceVariant
            }
            IconButton {
                implicitWidth: 32
                implicitHeight: 32
                icon.name: ChatGlyphs.close
                tint: Theme.onSurfaceVariant
                glyphSize: 18
                hint: "Отменить ответ"
                onClicked: controller.conversation.cancelReply()
            }
        }

        Label {
            objectName: "counter"
            Layout.fillWidth: true
            visible: controller.byteCount > 0
            horizontalAlignment: Text.AlignRight
            text: controller.counterText
            textFormat: Text.PlainText
            font.pixelSize: Theme.labelSmall
            color: controller.counterError ? Theme.error : Theme.onSurfaceVariant
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 0

            ScrollView {
                id: scroller
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignBottom
                Layout.preferredHeight: Math.min(field.implicitHeight, field.lineHeight * 5 + field.topPadding + field.bottomPadding)
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                contentWidth: availableWidth

                // Frameless, as the composer's row is the frame.
                T.TextArea {
                    id: field
                    objectName: "composerField"
                    readonly property real lineHeight: fontMetrics.height
                    placeholderText: controller.hint
                    text: controller.text
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: Theme.bodyLarge
                    color: Theme.onSurface
                    placeholderTextColor: Theme.placeholder
                    selectionColor: Theme.primaryContainer
                    selectedTextColor: Theme.onPrimaryContainer
                    selectByMouse: true
                    implicitWidth: Math.max(contentWidth + leftPadding + rightPadding, 120)
                    implicitHeight: Math.max(contentHeight, fontMetrics.height) + topPadding + bottomPadding
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 12
                    bottomPadding: 12
                    Accessible.role: Accessible.EditableText
                    Accessible.name: placeholderText
                    Text {
                        objectName: "composerPlaceholder"
                        x: field.leftPadding
                        y: field.topPadding
                        width: field.width - field.leftPadding - field.rightPadding
                        visible: field.length === 0 && field.preeditText === ""
                        text: field.placeholderText
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: field.font
                        color: field.placeholderTextColor
                    }
                    onTextChanged: if (controller.text !== text) controller.text = text
                    onCursorPositionChanged: controller.cursorPosition = cursorPosition
                    Keys.onPressed: function(event) {
                        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                && (event.modifiers & ~Qt.KeypadModifier) === Qt.NoModifier) {
                            event.accepted = true
                            controller.submit()
                        } else if (event.key === Qt.Key_Escape && event.modifiers === Qt.NoModifier
                                   && field.length === 0 && field.preeditText === "") {
                            event.accepted = true
                            composerArea.leaveRequested()
                        }
                    }
                    FontMetrics { id: fontMetrics; font: field.font }
                    // A pasted megabyte costs no more than what five lines show.
                    Component.onCompleted: Kit.drawOnlyWhatIsInView(field)
                }
            }

            Item {
                visible: controller.canAttach
                Layout.alignment: Qt.AlignBottom
                implicitWidth: 48
                implicitHeight: 48
                BusySpinner {
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    running: controller.uploading
                    visible: controller.uploading
                }
                IconButton {
                    anchors.fill: parent
                    visible: !controller.uploading
                    enabled: controller.canSend
                    icon.name: ChatGlyphs.image
                    tint: enabled ? Theme.onSurfaceVariant : Theme.outline
                    hint: "Картинка"
                    onClicked: {
                        field.focus = false
                        pictureDialog.open()
                    }
                }
            }

            ZipButton {
                objectName: "zipButton"
                Layout.alignment: Qt.AlignBottom
                level: controller.level
                tip: controller.zipTooltip
                onTapped: controller.cycleZip()
            }

            Item {
                Layout.alignment: Qt.AlignBottom
                implicitWidth: 48
                implicitHeight: 48
                Label {
                    objectName: "sendProgress"
                    anchors.centerIn: parent
                    visible: controller.sending
                    text: controller.progressText
                    font.pixelSize: Theme.labelLarge
                    color: Theme.primary
                }
                IconButton {
                    objectName: "sendButton"
                    anchors.fill: parent
                    visible: !controller.sending
                    enabled: controller.sendEnabled
                    icon.name: ChatGlyphs.send
                    tint: enabled ? Theme.primary : Theme.outline
                    hint: "Отправить"
                    onClicked: controller.submit()
                }
            }
        }
    }

    // A downward drag over the composer takes the focus from the field.
    DragHandler {
        target: null
        yAxis.enabled: true
        xAxis.enabled: false
        property real lastY: 0
        onActiveChanged: lastY = centroid.position.y
        onCentroidChanged: {
            if (active && field.activeFocus && centroid.position.y - lastY > 4)
                field.focus = false
            lastY = centroid.position.y
        }
    }

    FileDialog {
        id: pictureDialog
        title: "Картинка"
        nameFilters: ["Картинки (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"]
        onAccepted: controller.attachFile(selectedFile.toString())
        onRejected: controller.pickerClosed()
    }
}
