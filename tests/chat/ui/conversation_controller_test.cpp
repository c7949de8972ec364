/*
 * Checks how one open chat behaves: entering, writing, pings, replies, loading older messages,
 * read marks and the message menu. A test sets up a rig, and open() builds a controller over ports
 * that are lambdas writing into the rig. Calls from the controller leave their trace in lists and
 * maps, while the unread count, the feed and the mirror page stay pending until the test finishes
 * their promises. Time moves only when the test advances the rig's clock, and FakeClock::settle()
 * comes between an answer and the check of its effect. Two tests put a real ComposerController on
 * top to cover split messages.
 */
#include "chat/ui/conversation_controller.h"
#include "chat/ui/composer_controller.h"
#include "chat/ui/fake_clock.h"
#include "core/async/future_outcome.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QPromise>
#include <QSignalSpy>

namespace {

// Wraps a value in a future that is finished from the start, for ports whose answer the tests
// never need to hold back.
template <class T>
QFuture<T> ready(T value) {
    return QtFuture::makeReadyFuture(std::move(value));
}

// A conversation over fake ports: channels and nodes in lists, sends recorded, the unread
// count and the feed's answer given by the test.
struct ConversationRig {
    // Supplies the ports' delay, so timeouts and pauses pass only through advance(). The composer
    // tests take their delay from the same clock, and one advance then moves both controllers.
    FakeClock clock;
    QList<ChatChannel> channels;
    QHash<quint32, Node> nodes;
    // The stored read markers by chat id, and the chats where the message filter is off.
    QHash<QString, QDateTime> marks;
    // Read and replaced as a whole list by the two filter ports, so a test sees exactly what the
    // controller saved, order and duplicates included.
    QStringList filterOffChats;
    // A chat appears here only once the controller has asked for another limit. Until then
    // feedLimit answers 100, and contains() tells "never changed" from "set to some number".
    QHash<QString, int> limits;
    // Null until the controller asks for the count, and replaced by a fresh promise at each
    // request. A test can therefore answer only after open().
    std::shared_ptr<QPromise<qint64>> unread;
    // Belongs to the latest setFeedLimit call and is null before the first one.
    std::shared_ptr<QPromise<void>> feedAnswer;
    std::optional<QDateTime> storedMark;
    // One call of a send port. A channel send fills channel and key and leaves peer empty; a
    // direct send fills peer and leaves channel empty and key blank, so the record also shows
    // which port was used.
    struct Sent {
        std::optional<quint32> channel;
        std::optional<quint32> peer;
        QString key;
        QString text;
        bool emoji;
        std::optional<qint64> replyId;
    };
    std::vector<Sent> sent;
    QStringList opened;
    QStringList closed;
    int mirrorFetches = 0;
    // The page of the latest fetch. A test finishes it with a row count, where 0 means the mirror
    // has nothing older, or with an exception.
    std::shared_ptr<QPromise<int>> mirrorPage;
    // Read once, when ports() runs, so it must be set before open(). The mirrorActive and
    // radioReady flags are read at each call and may change under a living controller.
    bool withMirror = false;
    bool mirrorActive = false;
    bool radioReady = true;
    QStringList copied;
    QList<qint64> retried;
    QString retryFailure;  // empty: a retry succeeds
    // As the last member it is destroyed first. Its destruction reports the open chat through
    // closeChat, which appends to the closed list, so that list has to outlive it.
    std::unique_ptr<ConversationController> conversation;

    // The ping tests rely on this pair: "longfast" at index 0 is the primary channel, where a ping
    // raises a question, and "маяк" at index 1 is an ordinary one.
    ConversationRig() { channels = {{"longfast", "LongFast", 0, true}, {"маяк", "Маяк", 1, false}}; }

    // Builds the ports anew for each controller. The lambdas hold a pointer to the rig, so the rig
    // must stay in place and outlive whatever controller uses them. A test may replace single
    // ports in the returned struct before it makes its own controller.
    ConversationController::Ports ports() {
        ConversationController::Ports ports;
        ports.storedMark = [this](const QString&) { return ready(storedMark); };
        ports.unreadCount = [this](const QString&) {
            // Left unfinished on purpose: the time between the request and the count is what the
            // entering tests look at.
            unread = std::make_shared<QPromise<qint64>>();
            unread->start();
            return unread->future();
        };
        ports.feedLimit = [this](const QString& id) { return limits.value(id, 100); };
        ports.setFeedLimit = [this](const QString& id, int limit) {
            // The limit is recorded at once but the future stays open. That separates "the larger
            // feed was asked for" from "the larger feed has arrived", which the controller must
            // not mix up.
            limits.insert(id, limit);
            feedAnswer = std::make_shared<QPromise<void>>();
            feedAnswer->start();
            return feedAnswer->future();
        };
        ports.channel = [this](const QString& key) -> std::optional<ChatChannel> {
            for (const ChatChannel& entry : channels)
                if (entry.key == key) return entry;
            // An unknown key gives no channel at all, which differs from a known channel whose
            // radio index is empty. The notices test covers both.
            return std::nullopt;
        };
        ports.node = [this](quint32 num) -> std::optional<Node> {
            return nodes.contains(num) ? std::optional<Node>(nodes.value(num)) : std::nullopt;
        };
        ports.sendToChannel = [this](quint32 index, const QString& key, const QString& text, bool emoji,
                                     std::optional<qint64> replyId) {
            sent.push_back({index, std::nullopt, key, text, emoji, replyId});
            return QtFuture::makeReadyFuture();
        };
        ports.sendDirect = [this](quint32 peer, const QString& text, bool emoji, std::optional<qint64> replyId) {
            sent.push_back({std::nullopt, peer, QString(), text, emoji, replyId});
            return QtFuture::makeReadyFuture();
        };
        ports.saveMark = [this](const QString& chatId, const QDateTime& mark) {
            marks.insert(chatId, mark);
            return QtFuture::makeReadyFuture();
        };
        ports.filterOffChats = [this] { return ready(filterOffChats); };
        ports.saveFilterOffChats = [this](const QStringList& chatIds) {
            filterOffChats = chatIds;
            return QtFuture::makeReadyFuture();
        };
        ports.openChat = [this](const QString& id) { opened.append(id); };
        ports.closeChat = [this](const QString& id) { closed.append(id); };
        ports.mirrorActive = [this] { return mirrorActive; };
        // Without this the port stays an empty function, the state of an app that has no mirror
        // source.
        if (withMirror)
            ports.fetchMirrorPage = [this] {
                ++mirrorFetches;
                mirrorPage = std::make_shared<QPromise<int>>();
                mirrorPage->start();
                return mirrorPage->future();
            };
        ports.radioReady = [this] { return radioReady; };
        ports.copy = [this](const QString& text) { copied.append(text); };
        ports.retry = [this](const Message& m) {
            // Recorded before the outcome is chosen, so a retry that fails still counts as asked
            // for.
            retried.append(m.packetId);
            return retryFailure.isEmpty() ? QtFuture::makeReadyFuture()
                                          : failedFuture(std::runtime_error(retryFailure.toStdString()));
        };
        ports.delay = clock.delay();
        return ports;
    }

    // Replaces any earlier controller, which destroys it and closes its chat; a reference or spy
    // on the earlier one must not be used after this. On return the ready answers are in, but the
    // unread count is still pending, so the chat is not yet entered.
    ConversationController& open(const QString& chatId) {
        conversation = std::make_unique<ConversationController>(ports());
        conversation->setChatId(chatId);
        FakeClock::settle();
        return *conversation;
    }

    // Call it once per request and only after open(), because the promise does not exist earlier.
    void giveUnread(qint64 count) {
        unread->addResult(count);
        unread->finish();
        FakeClock::settle();
    }
    // Needs a preceding setFeedLimit call, which creates the promise. It finishes without a value,
    // since only the moment of arrival matters.
    void feedDelivers() {
        feedAnswer->finish();
        FakeClock::settle();
    }

    // Leaves publicKey empty when key is false, which is how a peer without a known key looks to
    // the controller.
    static Node node(quint32 num, QString longName, bool key, bool unmessagable = false) {
        Node row;
        row.num = num;
        row.longName = std::move(longName);
        if (key) row.publicKey = QByteArray(32, 'k');
        row.isUnmessagable = unmessagable;
        return row;
    }
};

}  // namespace

TEST(ConversationController, EnteringMakesRoomForEveryUnreadMessage) {
    struct Case {
        qint64 unread;
        int limit;
    };
    // With 120 unread the limit becomes 170, which is the count plus 50 rows of older context.
    // With 700 it stops at 500, so the oldest unread messages of a very long backlog stay outside
    // the feed.
    for (const Case c : {Case{120, 170}, Case{700, 500}}) {
        ConversationRig rig;
        rig.storedMark = QDateTime(QDate(2026, 5, 1), QTime(12, 0));
        ConversationController& chat = rig.open(QStringLiteral("маяк"));
        EXPECT_FALSE(chat.entered());
        rig.giveUnread(c.unread);
        EXPECT_EQ(rig.limits.value(QStringLiteral("маяк")), c.limit);
        EXPECT_FALSE(chat.entered()) << "the list waits for the longer feed";
        rig.feedDelivers();
        EXPECT_TRUE(chat.entered());
        EXPECT_EQ(chat.entryMark(), rig.storedMark);
        // The wait for the count has its own timeout. Letting it run out after the chat was
        // entered must not touch the limit a second time.
        rig.clock.advance(ConversationController::unreadWait);
        EXPECT_EQ(rig.limits.value(QStringLiteral("маяк")), c.limit);
    }
}

TEST(ConversationController, EnteringGoesOnWithoutACountAfterThreeSeconds) {
    ConversationRig rig;
    ConversationController& chat = rig.open(QStringLiteral("маяк"));
    // Stops one millisecond short of the three seconds and then adds that one, which pins the
    // timeout to exactly 3000 ms.
    rig.clock.advance(std::chrono::milliseconds(2999));
    EXPECT_FALSE(chat.entered());
    rig.clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(chat.entered());
    EXPECT_FALSE(rig.limits.contains(QStringLiteral("маяк"))) << "the limit stays";
    // A count of 300 would have raised the limit had it come in time. Applied now, it would reload
    // the feed under a list that is already on screen.
    rig.giveUnread(300);  // too late: already entered
    EXPECT_FALSE(rig.limits.contains(QStringLiteral("маяк")));
}

TEST(ConversationController, SwitchingChatsMovesTheRegistrationAndDropsTheReply) {
    ConversationRig rig;
    ConversationController& chat = rig.open(QStringLiteral("маяк"));
    chat.replyTo(77, 5, QStringLiteral("вопрос"));
    EXPECT_TRUE(chat.hasReply());
    chat.setShowFiltered(true);
    chat.setChatId(QStringLiteral("dm:5"));
    EXPECT_EQ(rig.opened, (QStringList{"маяк", "dm:5"}));
    EXPECT_EQ(rig.closed, QStringList{"маяк"});
    EXPECT_FALSE(chat.hasReply());
    EXPECT_FALSE(chat.entered());
    EXPECT_TRUE(chat.showFiltered()) << "the show-filtered switch survives a switch";
    // Destroying the controller must close the chat it still holds open. Otherwise that chat would
    // stay registered as being viewed.
    rig.conversation.reset();
    EXPECT_EQ(rig.closed, (QStringList{"маяк", "dm:5"}));
}

TEST(ConversationController, NoticesSayWhyNothingCanBeWritten) {
    ConversationRig rig;
    // An empty index marks a channel that the radio does not have, so there is no slot to send
    // into.
    rig.channels.append({"зеркальный", "Зеркальный", std::nullopt, false});
    rig.nodes.insert(5, ConversationRig::node(5, "Алиса", true));
    rig.nodes.insert(6, ConversationRig::node(6, "", false));
    rig.nodes.insert(7, ConversationRig::node(7, "Бот", true, true));
    // A peer that announced another key than the stored one: writing goes on, the bar shows.
    Node changed = ConversationRig::node(8, "Борис", true);
    changed.newPublicKey = QByteArray(32, '\x2');
    rig.nodes.insert(8, changed);
    struct Case {
        QString chatId;
        QString title;
        QString notice;
        bool keyMismatch;
    };
    // The title falls back to the channel key, or for a node to "!" and its number as eight hex
    // digits: 6 gives !00000006, both when the long name is empty and when the node is unknown, as
    // with 9. Node 7 has a key and still cannot be written to, because it takes no direct
    // messages.
    const Case cases[] = {
        {"маяк", "Маяк", "", false},
        {"зеркальный", "Зеркальный", "Канал есть только в зеркале — писать в него нельзя.", false},
        {"нет-такого", "нет-такого", "Канал есть только в зеркале — писать в него нельзя.", false},
        {"dm:5", "Алиса", "", false},
        {"dm:6", "!00000006", "Нет публичного ключа ноды — писать можно будет, когда придёт её NodeInfo.", false},
        {"dm:9", "!00000009", "Нет публичного ключа ноды — писать можно будет, когда придёт её NodeInfo.", false},
        {"dm:7", "Бот", "Нода не принимает личные сообщения.", false},
        {"dm:8", "Борис", "", true},
    };
    for (const Case& c : cases) {
        ConversationController& chat = rig.open(c.chatId);
        EXPECT_EQ(chat.title(), c.title) << c.chatId.toStdString();
        EXPECT_EQ(chat.notice(), c.notice) << c.chatId.toStdString();
        // Writing is possible exactly when there is no notice, so the user is never blocked
        // without a reason shown. The changed key of dm:8 is reported separately and blocks
        // nothing.
        EXPECT_EQ(chat.canWrite(), c.notice.isEmpty());
        EXPECT_EQ(chat.keyMismatch(), c.keyMismatch) << c.chatId.toStdString();
    }
}

TEST(ConversationController, PingInThePrimaryChannelAsksFirst) {
    ConversationRig rig;
    ConversationController& chat = rig.open(QStringLiteral("longfast"));
    QSignalSpy asked(&chat, &ConversationController::pingQuestion);
    // The future stays pending while the question is open. Its result tells the caller whether the
    // part went out: false after Cancel, true after Send.
    QFuture<bool> answer = chat.sendPart(QStringLiteral("ping"), true);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_FALSE(asked[0][0].toBool()) << "no Services channel: two buttons";
    EXPECT_TRUE(rig.sent.empty());
    chat.answerPing(ConversationController::Cancel);
    EXPECT_FALSE(waitResult(answer));
    EXPECT_TRUE(rig.sent.empty());

    // Capital letters and a trailing mark do not hide a ping from the check.
    answer = chat.sendPart(QStringLiteral("Ping!"), true);
    chat.answerPing(ConversationController::Send);
    EXPECT_TRUE(waitResult(answer));
    ASSERT_EQ(rig.sent.size(), 1u);
    EXPECT_EQ(rig.sent[0].channel, 0u);
}

TEST(ConversationController, PingGoesToServicesWithoutTheReply) {
    ConversationRig rig;
    rig.channels.append({"services", "Services", 2, false});
    ConversationController& chat = rig.open(QStringLiteral("longfast"));
    // The reply points at a message in "longfast". Sent along to another channel it would refer to
    // a packet that was never there, so choosing Services sends without it and clears it.
    chat.replyTo(41, 5, QStringLiteral("кто тут"));
    QSignalSpy asked(&chat, &ConversationController::pingQuestion);
    QSignalSpy navigate(&chat, &ConversationController::navigateRequested);
    QFuture<bool> answer = chat.sendPart(QStringLiteral("пинг"), true);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0][0].toBool()) << "three buttons";
    chat.answerPing(ConversationController::Services);
    EXPECT_TRUE(waitResult(answer));
    ASSERT_EQ(rig.sent.size(), 1u);
    EXPECT_EQ(rig.sent[0].channel, 2u);
    EXPECT_EQ(rig.sent[0].key, QStringLiteral("services"));
    EXPECT_FALSE(rig.sent[0].replyId.has_value());
    EXPECT_FALSE(chat.hasReply());
    ASSERT_EQ(navigate.size(), 1);
    // The user is taken to the chat that now holds the message, since it will not appear in the
    // one on screen.
    EXPECT_EQ(navigate[0][0].toString(), QStringLiteral("/chat/services"));
}

TEST(ConversationController, PingElsewhereNeverAsks) {
    ConversationRig rig;
    rig.nodes.insert(5, ConversationRig::node(5, "Алиса", true));
    // Covers a channel that is not primary and a direct chat. The future finishes without an
    // answerPing call, which a pending question would prevent.
    for (const QString& chatId : {QStringLiteral("маяк"), QStringLiteral("dm:5")}) {
        ConversationController& chat = rig.open(chatId);
        QSignalSpy asked(&chat, &ConversationController::pingQuestion);
        EXPECT_TRUE(waitResult(chat.sendPart(QStringLiteral("ping"), true)));
        EXPECT_EQ(asked.size(), 0) << chatId.toStdString();
    }
}

// A split message whose first part reads as a ping asks before that part, as a short one does;
// the other parts follow the answer without asking, and a cancel sends none of them.
TEST(ConversationController, TheFirstPartOfASplitPingAsksFirst) {
    ConversationRig rig;
    ConversationController& chat = rig.open(QStringLiteral("longfast"));
    ComposerController::Ports ports;
    ports.canSendNow = [] { return true; };
    ports.delay = rig.clock.delay();
    ComposerController composer(ports);
    composer.setConversation(&chat);
    composer.setCanSend(true);
    composer.setChatId(QStringLiteral("longfast"));
    QSignalSpy asked(&chat, &ConversationController::pingQuestion);
    // 254 characters, enough for two parts. The run of exclamation marks after "ping" still reads
    // as a ping.
    const QString text = QStringLiteral("ping") + QString(250, QLatin1Char('!'));

    composer.setText(text);
    ASSERT_EQ(composer.partCount(), 2);
    composer.submit();
    FakeClock::settle();
    ASSERT_EQ(asked.size(), 1) << "the first part of two reads as a ping";
    EXPECT_TRUE(rig.sent.empty());
    chat.answerPing(ConversationController::Cancel);
    FakeClock::settle();
    // Waits longer than the second part would need, so a part still queued after the cancel would
    // show up in the sent list.
    rig.clock.advance(ComposerController::partPause * 2);
    EXPECT_TRUE(rig.sent.empty());
    // The text stays in the composer after a cancel, which is why the second submit below needs no
    // new setText.
    EXPECT_EQ(composer.text(), text);

    composer.submit();
    FakeClock::settle();
    ASSERT_EQ(asked.size(), 2);
    chat.answerPing(ConversationController::Send);
    FakeClock::settle();
    // The first part leaves on the answer and the second one pause later, so a single pause is
    // enough for both.
    rig.clock.advance(ComposerController::partPause);
    ASSERT_EQ(rig.sent.size(), 2u);
    EXPECT_TRUE(rig.sent[0].text.startsWith(QStringLiteral("[1/2] ping")));
    EXPECT_EQ(asked.size(), 2) << "the second part does not ask again";
    EXPECT_TRUE(composer.text().isEmpty());
}

TEST(ConversationController, OnlyTheFirstPartCarriesTheReply) {
    ConversationRig rig;
    ConversationController& chat = rig.open(QStringLiteral("маяк"));
    chat.replyTo(4242, 5, QStringLiteral("длинный вопрос"));

    ComposerController::Ports ports;
    ports.canSendNow = [] { return true; };
    ports.delay = rig.clock.delay();
    ComposerController composer(ports);
    composer.setConversation(&chat);
    composer.setCanSend(true);
    composer.setChatId(QStringLiteral("маяк"));
    QStringList words;
    // Forty words of five Cyrillic letters and a digit, with 39 spaces: 279 characters but 479
    // bytes in UTF-8, which gives three parts.
    for (int i = 0; i < 40; ++i) words.append(QStringLiteral("слово%1").arg(i % 10));
    composer.setText(words.join(' '));
    ASSERT_EQ(composer.partCount(), 3);
    composer.submit();
    FakeClock::settle();
    // Three parts have two pauses between them, the first part leaving without one.
    rig.clock.advance(ComposerController::partPause * 2);
    ASSERT_EQ(rig.sent.size(), 3u);
    EXPECT_EQ(rig.sent[0].replyId, 4242);
    EXPECT_FALSE(rig.sent[1].replyId.has_value());
    EXPECT_FALSE(rig.sent[2].replyId.has_value());
    EXPECT_FALSE(chat.hasReply());
    EXPECT_TRUE(composer.text().isEmpty());
}

TEST(ConversationController, ChannelNotOnTheRadioSendsNothing) {
    ConversationRig rig;
    rig.channels.append({"зеркальный", "Зеркальный", std::nullopt, false});
    ConversationController& chat = rig.open(QStringLiteral("зеркальный"));
    // The result is false and neither send port is called, so the caller can tell that the text
    // did not go out and keep it.
    EXPECT_FALSE(waitResult(chat.sendPart(QStringLiteral("привет"), true)));
    EXPECT_TRUE(rig.sent.empty());
}

TEST(ConversationController, AFailedSendSaysSo) {
    ConversationRig rig;
    // Built by hand instead of through open(), because one port has to be replaced before the
    // controller takes them. The controller is declared after the rig and so is gone before the
    // lists its ports write to.
    ConversationController::Ports ports = rig.ports();
    ports.sendToChannel = [](quint32, const QString&, const QString&, bool, std::optional<qint64>) {
        QPromise<void> promise;
        promise.start();
        promise.setException(std::make_exception_ptr(std::runtime_error("нет соединения с нодой")));
        promise.finish();
        return promise.future();
    };
    ConversationController chat(ports);
    chat.setChatId(QStringLiteral("маяк"));
    QSignalSpy toasts(&chat, &ConversationController::toast);
    // True although the send fails: the result says that the part was handed over, not that it was
    // delivered. The failure arrives later and is told by a toast with the reason from the
    // exception.
    EXPECT_TRUE(waitResult(chat.sendPart(QStringLiteral("привет"), true)));
    FakeClock::settle();
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0][0].toString(), QStringLiteral("Не отправлено: нет соединения с нодой"));
}

TEST(ConversationController, ReactionsAnswerTheirMessage) {
    ConversationRig rig;
    ConversationController& chat = rig.open(QStringLiteral("longfast"));
    Message answered;
    answered.packetId = 99;
    answered.fromNum = 5;
    // A reaction is sent as an ordinary channel message with the emoji flag, tied to its target by
    // that message's packetId.
    chat.reactTo(answered, QStringLiteral("👍"));
    ASSERT_EQ(rig.sent.size(), 1u);
    EXPECT_TRUE(rig.sent[0].emoji);
    EXPECT_EQ(rig.sent[0].replyId, 99);
    EXPECT_EQ(rig.sent[0].text, QStringLiteral("👍"));
}

TEST(ConversationController, OlderMessagesFromTheStoreThenTheMirror) {
    ConversationRig rig;
    rig.withMirror = true;
    rig.mirrorActive = true;
    ConversationController& chat = rig.open(QStringLiteral("маяк"));
    EXPECT_TRUE(chat.canLoadMore(100));
    // The argument is the number of rows the list holds. 100 rows under a limit of 100 mean the
    // store may have more, so the limit grows by 100 and the mirror is left alone.
    chat.loadMore(100);
    EXPECT_EQ(rig.limits.value(QStringLiteral("маяк")), 200);
    EXPECT_EQ(rig.mirrorFetches, 0);
    // Until the feed holds the larger page, further calls (the list asks on every scroll step
    // near its end) load nothing: the old row count is no sign that the store is exhausted.
    chat.loadMore(100);
    EXPECT_EQ(rig.limits.value(QStringLiteral("маяк")), 200);
    EXPECT_EQ(rig.mirrorFetches, 0) << "a mirror page asked while the store's page was coming";
    rig.feedAnswer->finish();
    FakeClock::settle();

    // 60 of 200: the store is exhausted, one mirror page.
    chat.loadMore(60);
    EXPECT_EQ(rig.mirrorFetches, 1);
    EXPECT_TRUE(chat.loading());
    chat.loadMore(60);
    EXPECT_EQ(rig.mirrorFetches, 1) << "one load at a time";
    // 40 rows came from the mirror, so the limit rises from 200 to 300 to let the feed show them.
    rig.mirrorPage->addResult(40);
    rig.mirrorPage->finish();
    FakeClock::settle();
    EXPECT_FALSE(chat.loading());
    EXPECT_EQ(rig.limits.value(QStringLiteral("маяк")), 300);

    // 100 rows are fewer than the limit of 300, so this call goes to the mirror again. The page of
    // 0 rows then marks its history as finished.
    chat.loadMore(100);
    rig.mirrorPage->addResult(0);
    rig.mirrorPage->finish();
    FakeClock::settle();
    EXPECT_TRUE(chat.mirrorExhausted());
    EXPECT_FALSE(chat.canLoadMore(100));
    chat.loadMore(100);
    EXPECT_EQ(rig.mirrorFetches, 2) << "an empty page stops the mirror requests";

    // The exhausted mark belongs to one chat. Carried over, it would keep the next chat from
    // asking for its own older messages.
    chat.setChatId(QStringLiteral("longfast"));
    EXPECT_FALSE(chat.mirrorExhausted());
}

TEST(ConversationController, FailedMirrorPageSaysSoAndCanBeRepeated) {
    ConversationRig rig;
    rig.withMirror = true;
    rig.mirrorActive = true;
    ConversationController& chat = rig.open(QStringLiteral("маяк"));
    QSignalSpy toasts(&chat, &ConversationController::toast);
    // 10 rows under the default limit of 100 show the store is exhausted, so the mirror is asked
    // straight away.
    chat.loadMore(10);
    rig.mirrorPage->setException(std::make_exception_ptr(std::runtime_error("зеркало не отвечает")));
    rig.mirrorPage->finish();
    FakeClock::settle();
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0][0].toString(), QStringLiteral("История не загружена: зеркало не отвечает"));
    // A failure must end the loading state without marking the mirror exhausted; either one left
    // wrong would block the second attempt below.
    EXPECT_FALSE(chat.loading());
    chat.loadMore(10);
    EXPECT_EQ(rig.mirrorFetches, 2);
}

TEST(ConversationController, DirectChatsNeverAskTheMirror) {
    ConversationRig rig;
    rig.withMirror = true;
    rig.mirrorActive = true;
    ConversationController& chat = rig.open(QStringLiteral("dm:5"));
    // The store is just as exhausted here and the mirror is active, so only the kind of chat
    // decides.
    EXPECT_FALSE(chat.canLoadMore(10));
    chat.loadMore(10);
    EXPECT_EQ(rig.mirrorFetches, 0);
}

TEST(ConversationController, TheReadMarkOnlyMovesForward) {
    ConversationRig rig;
    const QDateTime stored(QDate(2026, 5, 1), QTime(12, 0));
    rig.storedMark = stored;
    ConversationController& chat = rig.open(QStringLiteral("маяк"));
    // 11:59:00 lies before the stored 12:00:00 and is not saved, so scrolling up to old messages
    // does not make newer ones unread again. 12:01:30 is saved.
    chat.seen(stored.addSecs(-60));
    FakeClock::settle();
    EXPECT_FALSE(rig.marks.contains(QStringLiteral("маяк")));
    chat.seen(stored.addSecs(90));
    FakeClock::settle();
    ASSERT_TRUE(rig.marks.contains(QStringLiteral("маяк")));
    EXPECT_EQ(rig.marks.value(QStringLiteral("маяк")), stored.addSecs(90));
}

TEST(ConversationController, FilterSwitchPerChat) {
    ConversationRig rig;
    // The chat is listed twice so that switching the filter back on has to remove both entries.
    // With one left over, the filter would still count as off.
    rig.filterOffChats = {QStringLiteral("dm:5"), QStringLiteral("маяк"), QStringLiteral("маяк")};
    ConversationController& chat = rig.open(QStringLiteral("маяк"));
    chat.toggleFilterHere(true);  // off here: back on
    FakeClock::settle();
    EXPECT_EQ(rig.filterOffChats, QStringList{QStringLiteral("dm:5")});
    chat.toggleFilterHere(false);  // on here: off
    FakeClock::settle();
    EXPECT_EQ(rig.filterOffChats, (QStringList{QStringLiteral("dm:5"), QStringLiteral("маяк")}));
}

TEST(ConversationController, MessageMenuActsOnItsMessageAndStaysAsOpened) {
    ConversationRig rig;
    ConversationController& c = rig.open(QStringLiteral("longfast"));
    Message failed;
    failed.packetId = 255;
    failed.fromNum = 1;
    failed.isOutgoing = true;
    failed.ackState = AckState::timeout;
    failed.body = QStringLiteral("текст");

    rig.radioReady = false;
    c.openMenuFor(failed);
    // The entries are fixed when the menu opens. If they followed the radio, rows could shift
    // under the user's finger and a tap would hit another action.
    const int withoutRadio = c.menu()->rowCount();
    rig.radioReady = true;  // connecting while the menu is open adds nothing
    EXPECT_EQ(c.menu()->rowCount(), withoutRadio);
    EXPECT_EQ(c.menu()->data(c.menu()->index(0), MessageMenuModel::KindRole).toString(), QStringLiteral("reply"));

    // Opening again builds the entries anew, now with the radio ready, which the retry below
    // needs.
    c.openMenuFor(failed);
    const auto& entries = c.menu()->entries();
    QSignalSpy toasts(&c, &ConversationController::toast);
    // Finds an entry by kind, and by title where several entries share a kind, as the identifiers
    // do. It gives -1 when there is none, so the test does not depend on positions in the menu.
    const auto at = [&](MenuEntryKind kind, const QString& title = QString()) {
        for (int i = 0; i < entries.size(); ++i)
            if (entries[i].kind == kind && (title.isEmpty() || entries[i].title == title)) return i;
        return -1;
    };
    // Packet 255 is copied as 0x000000ff, padded to eight hex digits. Each of the two copies
    // raises its own toast.
    c.chooseMenuEntry(at(MenuEntryKind::identifier, QStringLiteral("ID пакета (hex)")));
    c.chooseMenuEntry(at(MenuEntryKind::copyText));
    EXPECT_EQ(rig.copied, (QStringList{QStringLiteral("0x000000ff"), QStringLiteral("текст")}));
    ASSERT_EQ(toasts.size(), 2);
    EXPECT_EQ(toasts.at(0).at(0).toString(), QStringLiteral("Скопировано"));

    c.chooseMenuEntry(at(MenuEntryKind::retry));
    EXPECT_EQ(rig.retried, QList<qint64>{255});
    FakeClock::settle();
    // A successful retry is silent, so the count stays at the two toasts of the copies.
    EXPECT_EQ(toasts.size(), 2);
    // A retry that fails is told where it was asked for.
    rig.retryFailure = QStringLiteral("нода не принимает личные сообщения");
    c.chooseMenuEntry(at(MenuEntryKind::retry));
    FakeClock::settle();
    ASSERT_EQ(toasts.size(), 3);
    EXPECT_EQ(toasts.at(2).at(0).toString(), QStringLiteral("Не отправлено: нода не принимает личные сообщения"));

    // The second argument carries the chosen emoji. The result is the same kind of send as
    // reactTo() makes, answering packet 255.
    c.chooseMenuEntry(at(MenuEntryKind::reactions), QStringLiteral("🔥"));
    ASSERT_EQ(rig.sent.size(), 1u);
    EXPECT_TRUE(rig.sent[0].emoji);
    EXPECT_EQ(rig.sent[0].replyId, 255);

    c.chooseMenuEntry(at(MenuEntryKind::reply));
    EXPECT_TRUE(c.hasReply());
    c.chooseMenuEntry(99);  // out of range: nothing
}
