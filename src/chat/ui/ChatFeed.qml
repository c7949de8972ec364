import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Chat

// One conversation: the top bar (lock, title, search, filter menu, link badge), the messages
// and, at the bottom, the composer or the notice that says why nothing can be written here.
Page {
    id: feedPage

    property string chatId
    property bool showBack: false

    readonly property var feed: ChatUi.chat && chatId !== "" ? ChatUi.chat.feed(chatId) : null
    readonly property var chatSettings: ChatUi.chat ? ChatUi.chat.settings : null
    readonly property bool filterOn: !!chatSettings && chatSettings.messageFilterOn
    readonly property bool filterOffHere: !!chatSettings && chatSettings.messageFilterOffChats.indexOf(chatId) >= 0

    // Entering has finished: the list stands at the first unread message.
    readonly property bool entered: conversation.entered
    // Esc in the empty composer: back to the list of chats.
    signal leaveRequested()

    // A conversation opened (from the list, with a click or Enter) puts the keyboard in its
    // composer, as a reply does; the composer is there once the conversation may be written to.
    property bool _focusComposer: true
    function _takeFocus() {
        if (!_focusComposer || !composer.visible || !feedPage.visible) return
        _focusComposer = false
        composer.field.forceActiveFocus(Qt.OtherFocusReason)
    }
    onChatIdChanged: { _focusComposer = true; Qt.callLater(_takeFocus) }
    onVisibleChanged: if (visible) Qt.callLater(_takeFocus)
    Component.onCompleted: Qt.callLater(_takeFocus)

    objectName: "chatFeed"
    // What a screen reader calls the pane: the chat's name.
    title: conversation.title
    // It stands on the chat page, whose background has the same colour: a fill of its own would
    // only be painted over that one.
    background: null

    ConversationController {
        id: conversation
        chatId: feedPage.chatId
        onToast: function(text, kind) { feedPage.showToast(text, kind) }
        onNavigateRequested: function(address) { Navigation.replace(address) }
        onPingQuestion: function(servicesAvailable) { feedPage.askPing(servicesAvailable) }
    }

    function showToast(text, kind) {
        if (kind === 2)
            Toasts.error(text)
        else if (kind === 1)
            Toasts.success(text)
        else
            Toasts.show(text)
    }

    header: AppBar {
        hasBack: feedPage.showBack
        title: feedPage.title
        // The chat's name stays on one line at every width, cut with an ellipsis.
        wrapsTitle: false
        // A direct chat's lock: closed while writing is possible, open while a notice says why not.
        leading: conversation.direct ? lockMark : null

        IconButton {
            objectName: "searchButton"
            icon.name: Icons.search
            tint: Theme.onSurface
            hint: "Поиск"
            onClicked: search.open()
        }
        FilterMenuButton {
            visible: feedPage.filterOn
            count: feedPage.filterOn ? messages.shownRows.filteredCount : 0
            showFiltered: conversation.showFiltered
            offHere: feedPage.filterOffHere
            onToggleShow: conversation.showFiltered = !conversation.showFiltered
            onToggleHere: conversation.toggleFilterHere(feedPage.filterOffHere)
        }
    }

    Component {
        id: lockMark
        Icon {
            id: lockMarkItem
            objectName: "lockMark"
            readonly property string hint: conversation.canWrite ? "Зашифровано" : "Не зашифровано"
            glyph: conversation.canWrite ? ChatGlyphs.lock : ChatGlyphs.lockOpen
            size: 18
            color: conversation.canWrite ? "#34A853" : "#F29900"
            Accessible.ignored: false
            Accessible.role: Accessible.Graphic
            Accessible.name: hint
            HoverHandler { id: lockHover }
            Loader {
                active: lockHover.hovered
                sourceComponent: KitToolTip {
                    parent: lockMarkItem
                    text: lockMarkItem.hint
                    visible: true
                }
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusySpinner {
                anchors.centerIn: parent
                width: 36
                height: 36
                label: "Загрузка"
                running: visible
                visible: !!feedPage.feed && !feedPage.feed.ready && feedPage.feed.error === ""
            }
            EmptyState {
                anchors.fill: parent
                visible: !!feedPage.feed && feedPage.feed.error !== ""
                glyph: ChatGlyphs.errorOutline
                message: feedPage.feed ? feedPage.feed.error : ""
            }
            MessageList {
                id: messages
                anchors.fill: parent
                visible: !!feedPage.feed && feedPage.feed.ready
                feed: feedPage.feed
                conversation: conversation
            }
        }

        KeyMismatchBar {
            Layout.fillWidth: true
            visible: conversation.keyMismatch
            nodeNum: conversation.peer
        }

        Composer {
            id: composer
            Layout.fillWidth: true
            visible: conversation.canWrite
            conversation: conversation
            chatId: feedPage.chatId
            onVisibleChanged: if (visible) Qt.callLater(feedPage._takeFocus)
            onLeaveRequested: feedPage.leaveRequested()
        }

        // Why nothing can be written here: the text centred in the outline colour, 12 pixels of
        // space around it.
        Item {
            objectName: "chatNotice"
            Layout.fillWidth: true
            visible: !conversation.canWrite
            implicitHeight: noticeText.implicitHeight + 24
            KitText {
                id: noticeText
                objectName: "chatNoticeText"
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
                text: conversation.notice
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: Theme.bodyMedium
                color: Theme.outline
            }
        }
    }

    ChatSearchView {
        id: search
        anchors.fill: parent
        chatId: feedPage.chatId
    }

    Component {
        id: dialogComponent
        QuestionDialog { destroyOnClose: true }
    }

    // The question before a ping goes to the primary channel.
    function askPing(servicesAvailable) {
        const buttons = [{ text: "Отмена", value: ConversationController.Cancel },
                         { text: "Всё равно отправить", value: ConversationController.Send }]
        if (servicesAvailable)
            buttons.push({ text: "Отправить в Services", value: ConversationController.Services, filled: true })
        const dialog = dialogComponent.createObject(feedPage, {
            objectName: "pingDialog",
            title: "Отправить пинг в Services?",
            text: "Пинги принято отправлять в сервисный канал, там отвечают боты."
                  + (servicesAvailable ? "" : "\n\nКанала Services на ноде нет — добавьте его в настройках каналов."),
            answers: buttons,
            dismissed: ConversationController.Cancel
        })
        dialog.answered.connect(function(answer) { conversation.answerPing(answer) })
        dialog.open()
    }
}
