import QtQuick
import TarvoltMesh.Chat

// The press area over a bubble. A right click or a long press asks for the message's menu; a drag
// to the left, let go far enough, answers it. A tap reveals a folded body, opens the relay map from
// the gateway chip, jumps to the quoted message or opens a link under it; presses on a thumbnail or
// a reaction chip are theirs.
MouseArea {
    id: area

    // The row's swipe and the list's spring that puts a let-go bubble back.
    required property SwipeTracker swipe
    property SwipeSpring spring: null
    // Whether the message can be answered.
    property bool canWrite: false
    // The parts a tap can land on: the rare parts above and below the text, the text and footer.
    property Loader heads: null
    property Loader tail: null
    property LinkText bodyText: null
    property BubbleFooter footer: null
    property bool bodyShown: true
    property bool quoted: false

    signal menu()
    signal reveal()
    signal relayMap()
    signal quoteTapped()
    signal reply()

    objectName: "bubbleArea"
    acceptedButtons: Qt.LeftButton | Qt.RightButton
    preventStealing: swipe.dragging

    // Whether a press lands on a thumbnail or a reaction chip.
    function takesTap(px, py) {
        const parts = tail && tail.item ? tail.item : null
        for (const item of parts ? [parts.images, parts.chips] : []) {
            if (!item)
                continue
            const p = area.mapToItem(item, px, py)
            if (item.visible && item.childAt(p.x, p.y))
                return true
        }
        return false
    }
    function finish() {
        if (swipe.release())
            area.reply()
        spring.release(swipe)
    }

    onPressed: function(mouse) {
        if (mouse.button === Qt.RightButton) {
            area.menu()
            return
        }
        if (takesTap(mouse.x, mouse.y)) {
            mouse.accepted = false
            return
        }
        if (!canWrite)
            return
        spring.hold(swipe)
        swipe.press(mouse.x + x, mouse.y + y)
    }
    onPressAndHold: function(mouse) {
        if (swipe.dragging)
            return
        swipe.release()
        area.menu()
    }
    onPositionChanged: function(mouse) { swipe.move(mouse.x + x, mouse.y + y) }
    // The area lies over the bubble: taps on the quote and on links are passed on.
    onClicked: function(mouse) {
        if (mouse.button !== Qt.LeftButton)
            return
        const hidden = heads && heads.item && !bodyShown ? heads.item.hiddenItem : null
        if (hidden && hidden.contains(mapToItem(hidden, mouse.x, mouse.y))) {
            area.reveal()
            return
        }
        const onFooter = mapToItem(footer, mouse.x, mouse.y)
        if (footer.chipAt(onFooter.x, onFooter.y)) {
            area.relayMap()
            return
        }
        const quote = heads && heads.item && quoted ? heads.item.quoteItem : null
        if (quote && quote.contains(mapToItem(quote, mouse.x, mouse.y))) {
            area.quoteTapped()
            return
        }
        const inText = mapToItem(bodyText, mouse.x, mouse.y)
        const link = bodyText.linkAt(inText.x, inText.y)
        if (link !== "")
            bodyText.linkActivated(link)
    }
    onReleased: finish()
    onCanceled: finish()
}
