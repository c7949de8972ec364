/*
 * Checks the decisions behind message notifications through tables of inputs and expected results:
 * which kind of alert a message earns, what its title and body say, how quoted text is shortened,
 * and when a name counts as mentioned. The classification cases start from a baseline message and
 * a baseline context built by two helpers and vary from there. The last test covers the counter of
 * open views per chat, which shares no state with the rest.
 */
#include "notify/message_alerts.h"
#include "notify/open_chats.h"
#include "store/tables/qt_print.h"

#include <gtest/gtest.h>

namespace {

constexpr quint32 own = 100;
constexpr qint64 bob = 200;
// All 32 bits set, held in a signed 64-bit value so that it stays 4294967295 and does not turn
// into -1. row() compares toNum with it to tell a channel message from a direct one.
constexpr qint64 broadcast = 0xFFFFFFFFLL;

// The channel key is filled only for a broadcast, so a row addressed to `own` is a direct message
// with an empty key. The sender is fixed to bob; a case that needs another sender or an outgoing
// message changes the row afterwards. A non-zero emoji marks the row as a reaction.
Message row(qint64 toNum, const QString& body, std::optional<qint64> replyId = std::nullopt, qint64 emoji = 0) {
    Message m;
    m.id = 1;
    m.packetId = 77;
    m.fromNum = bob;
    m.toNum = toNum;
    m.channelKey = toNum == broadcast ? QStringLiteral("longfast") : QString();
    m.body = body;
    m.replyId = replyId;
    m.emoji = emoji;
    return m;
}

// The ignore and mute flags keep their defaults; the plain cases expect an alert and so depend on
// those being false.
AlertContext context(bool repliesToOwn = false) {
    AlertContext c;
    c.ownNum = own;
    c.ownShortName = QStringLiteral("ME");
    c.repliesToOwn = repliesToOwn;
    return c;
}

TEST(MessageAlerts, Classify) {
    Message outgoing = row(own, QStringLiteral("hi"));
    outgoing.isOutgoing = true;
    Message fromOwn = row(broadcast, QStringLiteral("me here"));
    fromOwn.fromNum = own;
    AlertContext ignored = context(), muted = context(), channelMuted = context();
    ignored.senderIgnored = true;
    muted.senderMuted = true;
    channelMuted.channelMuted = true;
    AlertContext noName = context();
    // Three blanks are not an empty string, and the matching case has three blanks between its
    // words. A plain substring search would find this name there, so the name has to be trimmed
    // before it is judged.
    noName.ownShortName = QStringLiteral("   ");

    // The rows also fix which kind wins when several fit. A direct message stays direct even when
    // it is a reply with a mention, and in a channel a reply beats a mention. A reaction is judged
    // before all of these: one to somebody else's message gives nothing, even when it is sent
    // directly. A muted channel silences channel messages only.
    struct Case {
        const char* name;
        Message message;
        AlertContext context;
        std::optional<AlertKind> kind;
    } const cases[] = {
        {"direct", row(own, QStringLiteral("hi")), context(), AlertKind::direct},
        {"direct reply mentioning", row(own, QStringLiteral("ME?"), 5), context(true), AlertKind::direct},
        {"channel reply mentioning", row(broadcast, QStringLiteral("ME?"), 5), context(true), AlertKind::reply},
        {"channel reply to others", row(broadcast, QStringLiteral("ok"), 5), context(false), std::nullopt},
        {"mention", row(broadcast, QStringLiteral("hey me, look")), context(), AlertKind::mention},
        {"mention glued", row(broadcast, QStringLiteral("hey mex")), context(), std::nullopt},
        {"blank own name", row(broadcast, QStringLiteral("hey   there")), noName, std::nullopt},
        {"reaction to own", row(broadcast, QStringLiteral("👍"), 5, 1), context(true), AlertKind::reaction},
        {"direct reaction to own", row(own, QStringLiteral("👍"), 5, 1), context(true), AlertKind::reaction},
        {"reaction to others", row(broadcast, QStringLiteral("👍"), 5, 1), context(false), std::nullopt},
        {"direct reaction to others", row(own, QStringLiteral("👍"), 5, 1), context(false), std::nullopt},
        {"flagged without reply id", row(broadcast, QStringLiteral("👍"), std::nullopt, 1), context(true), std::nullopt},
        {"outgoing", outgoing, context(), std::nullopt},
        {"from own number", fromOwn, context(), std::nullopt},
        {"ignored sender", row(own, QStringLiteral("hi")), ignored, std::nullopt},
        {"muted sender", row(own, QStringLiteral("hi")), muted, std::nullopt},
        {"muted channel", row(broadcast, QStringLiteral("hey me")), channelMuted, std::nullopt},
        {"muted channel flag on a direct message", row(own, QStringLiteral("hi")), channelMuted, AlertKind::direct},
    };
    // The case name goes into the failure text, since the loop gives every row the same source
    // position.
    for (const Case& c : cases) EXPECT_EQ(MessageAlerts::classify(c.message, c.context), c.kind) << c.name;
}

TEST(MessageAlerts, TitlesAndBodies) {
    const QString sender = QStringLiteral("Bob");
    // This text has 63 characters, more than the 40 a snippet keeps, so a kind that shortened its
    // body would fail here.
    const Message text =
        row(broadcast, QStringLiteral("long text that stays whole in every alert kind except reactions"));
    const Message thumbs = row(broadcast, QStringLiteral("👍"), 5, 1);
    // Blanks at both ends, two line breaks and a run of three blanks: the quote must fold each run
    // into one blank and drop the outer ones.
    const QString parent = QStringLiteral("  Встречаемся\n\nв   восемь ");
    // The expected pair is body first, then title. The label adds "· #LongFast" to the title for
    // reactions, replies and mentions, but a direct alert ignores it and shows the sender alone. A
    // reply always ends its title with its own mark, with or without a label.
    struct Case {
        AlertKind kind;
        Message message;
        QString label;
        AlertContent expected;
    } const cases[] = {
        {AlertKind::direct, text, QString(), {text.body, sender}},
        {AlertKind::direct, text, QStringLiteral("LongFast"), {text.body, sender}},
        {AlertKind::reaction,
         thumbs,
         QStringLiteral("LongFast"),
         {QStringLiteral("👍 к «Встречаемся в восемь»"), QStringLiteral("Bob · #LongFast")}},
        {AlertKind::reaction, thumbs, QString(), {QStringLiteral("👍 к «Встречаемся в восемь»"), sender}},
        {AlertKind::reply, text, QStringLiteral("LongFast"), {text.body, QStringLiteral("Bob · #LongFast · ответ")}},
        {AlertKind::reply, text, QString(), {text.body, QStringLiteral("Bob · ответ")}},
        {AlertKind::mention, text, QStringLiteral("LongFast"), {text.body, QStringLiteral("Bob · #LongFast")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageAlerts::content(c.kind, c.message, c.label, sender, parent), c.expected) << int(c.kind);
    // A missing parent text leaves the quotes empty; the reaction alert is still produced.
    EXPECT_EQ(MessageAlerts::content(AlertKind::reaction, thumbs, QString(), sender, QString()).body,
              QStringLiteral("👍 к «»"));
}

TEST(MessageAlerts, Snippet) {
    // Forty characters is the longest text that comes back whole. With one more, the first forty
    // are kept and the ellipsis is added after them, so the result is 41 characters long.
    const QString forty = QString(40, QLatin1Char('a'));
    EXPECT_EQ(MessageAlerts::snippet(forty), forty);
    EXPECT_EQ(MessageAlerts::snippet(forty + QLatin1Char('b')), forty + QStringLiteral("…"));
    // Each of these characters takes two UTF-16 units, so a limit counted with QString::size()
    // would cut after twenty of them or split a pair.
    const QString emoji40 = QStringLiteral("😀").repeated(40);
    EXPECT_EQ(MessageAlerts::snippet(emoji40), emoji40);  // 80 code units, 40 code points
    EXPECT_EQ(MessageAlerts::snippet(emoji40 + QStringLiteral("😀")), emoji40 + QStringLiteral("…"));
    EXPECT_EQ(MessageAlerts::snippet(QStringLiteral(" \t a \n\n b  ")), QStringLiteral("a b"));
    EXPECT_EQ(MessageAlerts::snippet(QString()), QString());
}

TEST(MessageAlerts, Mentions) {
    // Matching ignores case, also outside ASCII, and trims the name. A letter, digit or underscore
    // touching the name on either side makes it part of a longer word, while punctuation does not.
    // In "boba bob" the first hit is rejected for its trailing "a", and the search has to go on to
    // the second.
    struct Case {
        const char* text;
        const char* name;
        bool mentioned;
    } const cases[] = {
        {"привет, вася, как дела", "ВАСЯ", true},
        {"Вася,", "вася", true},
        {"васяня", "Вася", false},
        {"_вася", "Вася", false},
        {"вася2", "Вася", false},
        {"2вася", "Вася", false},
        {"(вася)", "Вася", true},
        {"hey bob", " bob ", true},
        {"hey bob", "", false},
        {"hey bob", "   ", false},
        {"price is 1.5 now", "1.5", true},
        {"price is 1x5 now", "1.5", false},  // the name is literal
        {"a+b", "a+b", true},
        {"boba bob", "BOB", true},  // the later occurrence counts
        {"Ünal?", "ünal", true},
    };
    // The literals are UTF-8 bytes, so both sides need fromUtf8 for the Cyrillic and umlaut cases
    // to compare as letters.
    for (const Case& c : cases)
        EXPECT_EQ(MessageAlerts::mentions(QString::fromUtf8(c.text), QString::fromUtf8(c.name)), c.mentioned)
            << c.text << " / " << c.name;
}

TEST(OpenChats, CountsViewsPerChat) {
    OpenChats chats;
    EXPECT_FALSE(chats.isOpen(QStringLiteral("dm:5")));
    EXPECT_EQ(chats.open(QStringLiteral("dm:5")), 1);
    // A second view of the same chat raises the count to 2, so the first close below leaves 1 and
    // the chat still counts as open.
    EXPECT_EQ(chats.open(QStringLiteral("dm:5")), 2);
    EXPECT_EQ(chats.open(QStringLiteral("longfast")), 1);
    chats.close(QStringLiteral("dm:5"));
    EXPECT_TRUE(chats.isOpen(QStringLiteral("dm:5")));
    chats.close(QStringLiteral("dm:5"));
    EXPECT_FALSE(chats.isOpen(QStringLiteral("dm:5")));
    chats.close(QStringLiteral("dm:5"));  // closing a closed chat changes nothing
    EXPECT_FALSE(chats.isOpen(QStringLiteral("dm:5")));
    // The count restarts at 1, which shows that the surplus close did not push it below zero.
    EXPECT_EQ(chats.open(QStringLiteral("dm:5")), 1);
    EXPECT_TRUE(chats.isOpen(QStringLiteral("longfast")));
}

}  // namespace
