#include "notify/alert_watcher.h"
#include "alert_db_fixture.h"

#include "store/tables/app_setting_keys.h"

#include <QSet>
#include <QSignalSpy>
#include <algorithm>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace {

class AlertWatcherTest : public AlertDbFixture {
protected:
    void SetUp() override {
        AlertDbFixture::SetUp();
        own = ownNum;
    }

    void startWatcher() {
        watcher = std::make_unique<AlertWatcher>(
            *node,
            [this] {
                noteStackDepth();
                return own;
            },
            [this] { return switches; }, [this](const QString& chat) { return visibleChats.contains(chat); },
            [](const QString& chat, const QString& body) {
                return chat != QStringLiteral("dm:200") && body.contains(QStringLiteral("spam"));
            },
            [this](const MessageAlert& alert) { alerts.append(alert); }, [this] { return now; });
        awaitResult(watcher->start());
    }

    // Waits until the watcher has examined every row up to `id` (a long backlog gets a longer
    // guard: on a busy machine an unoptimised build walks it slowly). Rows are examined one after
    // another, so a row stored after them, old enough to need no reading, is taken up only once
    // they are done.
    void settle(qint64 id, int guardMs = 10000) {
        MessagesCompanion probe = ownMessage(QStringLiteral("probe"), nextPacket++);
        probe.rxTime = now.addDays(-1);
        const qint64 probeId = insert(probe);
        ASSERT_GT(probeId, id);
        ASSERT_TRUE(waitFor([&] { return watcher->lastSeenId() >= probeId; }, guardMs))
            << "last seen " << watcher->lastSeenId() << ", waiting for " << id;
    }

    void mute(qint64 nodeNum, const QString& value) {
        awaitResult(app->setSetting(AppSettingKeys::nodeMuted(nodeNum), value));
    }

    // Inserts one row and returns the alert it gave, none when it stayed silent.
    std::optional<MessageAlert> alertFor(const MessagesCompanion& m) {
        const qsizetype before = alerts.size();
        const qint64 id = insert(m);
        settle(id);
        if (alerts.size() == before) return std::nullopt;
        EXPECT_EQ(alerts.size(), before + 1);
        EXPECT_EQ(alerts.last().id, id);
        return alerts.last();
    }

    // The watcher asks for the own number once for each row it examines: where its stack stands
    // then tells whether examining rows nests.
    void noteStackDepth() {
        const int marker = 0;
        const auto at = reinterpret_cast<std::uintptr_t>(&marker);
        stackLowest = std::min(stackLowest, at);
        stackHighest = std::max(stackHighest, at);
    }
    std::uintptr_t stackSpan() const { return stackHighest > stackLowest ? stackHighest - stackLowest : 0; }

    std::uintptr_t stackLowest = std::numeric_limits<std::uintptr_t>::max();
    std::uintptr_t stackHighest = 0;
    std::optional<quint32> own;
    AlertSettings switches;
    QSet<QString> visibleChats;
    QList<MessageAlert> alerts;
    std::unique_ptr<AlertWatcher> watcher;
};

TEST_F(AlertWatcherTest, RowsPresentAtStartAreSilent) {
    insert(direct(QStringLiteral("old 1")));
    const qint64 last = insert(direct(QStringLiteral("old 2")));
    startWatcher();
    EXPECT_EQ(watcher->lastSeenId(), last);
    spinEventLoop();
    EXPECT_TRUE(alerts.isEmpty());

    const std::optional<MessageAlert> alert = alertFor(direct(QStringLiteral("new")));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->id, last + 1);
    EXPECT_EQ(alerts.size(), 1);
}

TEST_F(AlertWatcherTest, EmptyTableStartsFromZero) {
    startWatcher();
    EXPECT_EQ(watcher->lastSeenId(), 0);
    ASSERT_TRUE(alertFor(direct(QStringLiteral("first"))));
}

TEST_F(AlertWatcherTest, BurstInOneTransactionAlertsInIdOrder) {
    startWatcher();
    QList<MessagesCompanion> rows;
    for (int i = 0; i < 120; ++i)
        rows.append(i % 3 == 2 ? onChannel(QStringLiteral("nothing here %1").arg(i)) : direct(QString::number(i)));
    const QList<qint64> ids = awaitResult(node->transaction([rows](SqlConnection& c) {
        QList<qint64> inserted;
        for (const MessagesCompanion& m : rows) inserted.append(MessagesTable::insertOn(c, m));
        return inserted;
    }));
    settle(ids.last());

    QList<qint64> expected;
    for (int i = 0; i < 120; ++i)
        if (i % 3 != 2) expected.append(ids.at(i));
    QList<qint64> got;
    for (const MessageAlert& alert : alerts) got.append(alert.id);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(alerts.first().body, QStringLiteral("0"));
    EXPECT_EQ(alerts.last().body, QStringLiteral("118"));
}

TEST_F(AlertWatcherTest, WritesDuringADrainAreNotMissed) {
    startWatcher();
    QList<qint64> ids;
    for (int i = 0; i < 30; ++i) {
        ids.append(insert(direct(QString::number(i))));
        QCoreApplication::processEvents();
    }
    settle(ids.last());
    QList<qint64> got;
    for (const MessageAlert& alert : alerts) got.append(alert.id);
    EXPECT_EQ(got, ids);
}

TEST_F(AlertWatcherTest, KindsTitlesAndBodies) {
    insert(ownMessage(QStringLiteral("Встречаемся у моста в восемь, не опаздывайте пожалуйста"), 555));
    MessagesCompanion others = onChannel(QStringLiteral("someone else"));
    others.packetId = 556;
    others.fromNum = 300;
    insert(others);
    startWatcher();

    std::optional<MessageAlert> alert = alertFor(direct(QStringLiteral("привет")));
    ASSERT_TRUE(alert);
    EXPECT_EQ(*alert, (MessageAlert{QStringLiteral("привет"), QStringLiteral("dm:200"), alert->id, AlertKind::direct,
                                    QStringLiteral("Bob Long")}));

    MessagesCompanion reaction = onChannel(QStringLiteral("👍"));
    reaction.replyId = 555;
    reaction.emoji = 1;
    alert = alertFor(reaction);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->kind, AlertKind::reaction);
    EXPECT_EQ(alert->title, QStringLiteral("Bob Long · #LongFast"));
    EXPECT_EQ(alert->body, QStringLiteral("👍 к «Встречаемся у моста в восемь, не опаздыв…»"));
    EXPECT_EQ(alert->chat, QStringLiteral("longfast"));

    MessagesCompanion reply = onChannel(QStringLiteral("буду, ME"));
    reply.replyId = 555;
    alert = alertFor(reply);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->kind, AlertKind::reply);
    EXPECT_EQ(alert->title, QStringLiteral("Bob Long · #LongFast · ответ"));
    EXPECT_EQ(alert->body, QStringLiteral("буду, ME"));

    alert = alertFor(onChannel(QStringLiteral("где me, кто знает?")));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->kind, AlertKind::mention);
    EXPECT_EQ(alert->title, QStringLiteral("Bob Long · #LongFast"));

    MessagesCompanion replyToOthers = onChannel(QStringLiteral("да"));
    replyToOthers.replyId = 556;
    EXPECT_FALSE(alertFor(replyToOthers));
    MessagesCompanion reactionToOthers = onChannel(QStringLiteral("👍"));
    reactionToOthers.replyId = 556;
    reactionToOthers.emoji = 1;
    EXPECT_FALSE(alertFor(reactionToOthers));
    MessagesCompanion replyToMissing = onChannel(QStringLiteral("ok"));
    replyToMissing.replyId = 9999;
    EXPECT_FALSE(alertFor(replyToMissing));
    MessagesCompanion mentionToMissing = onChannel(QStringLiteral("ok me"));
    mentionToMissing.replyId = 9999;
    EXPECT_EQ(alertFor(mentionToMissing)->kind, AlertKind::mention);
    EXPECT_FALSE(alertFor(onChannel(QStringLiteral("meet at noon"))));
}

TEST_F(AlertWatcherTest, NamesAndLabelsFallBack) {
    startWatcher();
    MessagesCompanion stranger = direct(QStringLiteral("hi"));
    stranger.fromNum = 0xc8abcd;
    EXPECT_EQ(alertFor(stranger)->title, QStringLiteral("!00c8abcd"));

    addNode(301, QString(), QStringLiteral("SHRT"));
    MessagesCompanion shortOnly = direct(QStringLiteral("hi"));
    shortOnly.fromNum = 301;
    EXPECT_EQ(alertFor(shortOnly)->title, QStringLiteral("SHRT"));

    addNode(302, QString(), QString());
    MessagesCompanion nameless = direct(QStringLiteral("hi"));
    nameless.fromNum = 302;
    EXPECT_EQ(alertFor(nameless)->title, QStringLiteral("!0000012e"));

    // No channel of that index: found by its name, in lower case, as the key.
    EXPECT_EQ(alertFor(onChannel(QStringLiteral("me?"), 7, QStringLiteral("longfast")))->title,
              QStringLiteral("Bob Long · #LongFast"));
    // No channel at all: the key is the label.
    EXPECT_EQ(alertFor(onChannel(QStringLiteral("me?"), 7, QStringLiteral("secret room")))->title,
              QStringLiteral("Bob Long · #secret room"));
    // A channel without an index is looked up by key; a muted one stays silent.
    MessagesCompanion noIndex = onChannel(QStringLiteral("me?"), 0, QStringLiteral("quiet"));
    noIndex.channel = std::nullopt;
    EXPECT_FALSE(alertFor(noIndex));
}

TEST_F(AlertWatcherTest, AgeLimit) {
    startWatcher();
    MessagesCompanion at600 = direct(QStringLiteral("600"));
    at600.rxTime = now.addSecs(-600);
    EXPECT_TRUE(alertFor(at600));
    MessagesCompanion at601 = direct(QStringLiteral("601"));
    at601.rxTime = now.addSecs(-601);
    EXPECT_FALSE(alertFor(at601));
    MessagesCompanion future = direct(QStringLiteral("future"));
    future.rxTime = now.addSecs(3600);
    EXPECT_TRUE(alertFor(future));
}

TEST_F(AlertWatcherTest, SilentCases) {
    startWatcher();
    // A muted channel is silent while a direct message from the same sender alerts.
    EXPECT_FALSE(alertFor(onChannel(QStringLiteral("hey me"), 1, QStringLiteral("quiet"))));
    EXPECT_TRUE(alertFor(direct(QStringLiteral("hey"))));

    // The switch of the kind.
    switches.direct = false;
    EXPECT_FALSE(alertFor(direct(QStringLiteral("hey"))));
    switches.direct = true;
    insert(ownMessage(QStringLiteral("question"), 777));
    switches.reply = false;
    MessagesCompanion replyMentioning = onChannel(QStringLiteral("me: answer"));
    replyMentioning.replyId = 777;
    EXPECT_FALSE(alertFor(replyMentioning));  // a reply, not a mention, and replies are off
    switches.reply = true;

    // The chat on screen, and the filter of the chat.
    visibleChats.insert(QStringLiteral("dm:200"));
    EXPECT_FALSE(alertFor(direct(QStringLiteral("seen"))));
    visibleChats.clear();
    EXPECT_FALSE(alertFor(onChannel(QStringLiteral("me spam"))));
    EXPECT_TRUE(alertFor(direct(QStringLiteral("spam for me"))));  // the filter is off in this chat

    // A muted node: only the stored text "true" mutes.
    mute(bob, QStringLiteral("true"));
    EXPECT_FALSE(alertFor(direct(QStringLiteral("muted"))));
    EXPECT_FALSE(alertFor(onChannel(QStringLiteral("muted ME"))));
    mute(bob, QStringLiteral("TRUE"));
    EXPECT_TRUE(alertFor(direct(QStringLiteral("not the stored form"))));
    mute(bob, QStringLiteral("false"));
    EXPECT_TRUE(alertFor(direct(QStringLiteral("unmuted again"))));

    // An ignored node, an own row.
    addNode(bob, QStringLiteral("Bob Long"), QStringLiteral("BOB"), true);
    EXPECT_FALSE(alertFor(direct(QStringLiteral("ignored"))));
    EXPECT_FALSE(alertFor(ownMessage(QStringLiteral("me me me"), 778)));
}

TEST_F(AlertWatcherTest, RowsBeforeTheOwnNumberStaySilent) {
    own.reset();
    startWatcher();
    const qint64 early = insert(direct(QStringLiteral("early")));
    settle(early);
    own = ownNum;
    const std::optional<MessageAlert> later = alertFor(direct(QStringLiteral("later")));
    ASSERT_TRUE(later);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(later->body, QStringLiteral("later"));
}

TEST_F(AlertWatcherTest, RowsOfAClosedChatAreNotReconsidered) {
    startWatcher();
    visibleChats.insert(QStringLiteral("dm:200"));
    const qint64 seen = insert(direct(QStringLiteral("seen")));
    settle(seen);
    visibleChats.clear();
    insert(onChannel(QStringLiteral("unrelated")));  // another write re-runs the watch
    ASSERT_TRUE(alertFor(direct(QStringLiteral("next"))));
    ASSERT_EQ(alerts.size(), 1);
}

TEST_F(AlertWatcherTest, FailedReadEndsTheDrainAndTheNextWriteGoesOn) {
    startWatcher();
    QSignalSpy failures(watcher.get(), &AlertWatcher::failed);
    awaitResult(node->run([](SqlConnection& c) { c.exec(QStringLiteral("DROP TABLE channels")); }));
    const qint64 broken = insert(onChannel(QStringLiteral("me?")));
    ASSERT_TRUE(waitFor([&] { return failures.size() == 1; }));
    EXPECT_EQ(watcher->lastSeenId(), broken);
    EXPECT_FALSE(failures.first().first().toString().isEmpty());

    // The failure ended the drain: the next write starts another.
    const std::optional<MessageAlert> alert = alertFor(direct(QStringLiteral("still here")));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alerts.size(), 1);
}

// A sender muted before the watcher starts stays silent from the first row on: the stored setting
// is what counts, not what has been read of the settings so far.
TEST_F(AlertWatcherTest, SenderMutedBeforeStartIsSilentFromTheFirstRow) {
    mute(bob, QStringLiteral("true"));
    startWatcher();
    EXPECT_FALSE(alertFor(direct(QStringLiteral("first"))));
    EXPECT_FALSE(alertFor(onChannel(QStringLiteral("ME first"))));
    EXPECT_TRUE(alerts.isEmpty());
}

// The radio's backlog, an import or the mirror can store a great many old messages in one go:
// examining them one after another must not nest, or the stack runs out.
TEST_F(AlertWatcherTest, HundredThousandOldRowsAtOnceThenAFreshOneAlerts) {
    startWatcher();
    QList<MessagesCompanion> rows;
    rows.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        MessagesCompanion m = direct(QStringLiteral("old %1").arg(i));
        m.rxTime = now.addSecs(-601);
        rows.append(m);
    }
    const qint64 last = awaitResult(node->transaction([rows](SqlConnection& c) {
        qint64 id = 0;
        for (const MessagesCompanion& m : rows) id = MessagesTable::insertOn(c, m);
        return id;
    }));
    settle(last, 300000);
    EXPECT_TRUE(alerts.isEmpty());
    // One row examined or a hundred thousand: the same depth, give or take a frame or two.
    EXPECT_LT(stackSpan(), 16u * 1024u);

    const std::optional<MessageAlert> alert = alertFor(direct(QStringLiteral("fresh")));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->body, QStringLiteral("fresh"));
}

TEST_F(AlertWatcherTest, DisposedWatcherStaysQuiet) {
    startWatcher();
    watcher->dispose();
    insert(direct(QStringLiteral("after")));
    spinEventLoop(100);
    EXPECT_TRUE(alerts.isEmpty());
}

}  // namespace
