/*
 * Covers the word filter from single entries up to whole feeds. An entry is compiled to a pattern,
 * MessageFilter tests a text against its patterns, and filterFeed applies that filter to a list of
 * messages, either dropping the matches or keeping them and reporting their ids. hideIgnored does
 * similar work by sender instead of text. The last tests cover reading a stored list of entries
 * and adding to it.
 */
#include "chat/message_filter.h"
#include "chat/message_rows.h"

#include <gtest/gtest.h>

using namespace chattest;

namespace {

// Builds an enabled filter with this single entry, so a result can't come from another entry of a
// list.
bool entryHides(const QString& entry, const QString& text) { return MessageFilter(true, {entry}).hides(text); }

// A plain entry must not touch a letter, digit or underscore on either side: "test_case" and
// "1.55" stay visible, while "кот," matches because a comma ends the word. Case is ignored, for
// Cyrillic too. Entries with the "regex:" prefix get no such boundaries and match anywhere unless
// the pattern has anchors.
TEST(MessageFilter, WholeWordEntries) {
    struct Case {
        const char* entry;
        const char* text;
        bool hidden;
    } const cases[] = {
        {"Test", "this is a TEST.", true},
        {"Test", "testing", false},
        {"Test", "contest", false},
        {"Test", "test_case", false},
        {"кот", "Кот пришёл", true},
        {"кот", "кот,", true},
        {"кот", "котёнок", false},
        {"кот", "скот", false},
        {"КОТ", "ёжик и кот", true},
        {"1.5", "set 1.5 now", true},
        {"1.5", "1x5", false},
        {"1.5", "11.5", false},
        {"1.5", "1.55", false},
        {"a+b", "is a+b ok", true},
        {"(x)", "see (x) here", true},
        {"good morning", "Good Morning all", true},
        {"good morning", "good  morning", false},  // spacing as typed
        {"  spam  ", "no spam here", true},        // entries are trimmed
        {"regex:^ping$", "Ping", true},
        {"regex:^ping$", "ping pong", false},
        {"regex:п.ка", "ПОКА", true},
        {"regex:a.b", "a\nb", false},  // "." stops at line ends
        {"regex:(", "(", false},
        {"regex:", "anything", false},
        {"regex: x", "a x", true},        // the pattern is taken unchanged
        {"Regex:^ping$", "ping", false},  // the prefix is case-sensitive: a literal entry
    };
    for (const Case& c : cases) {
        EXPECT_EQ(entryHides(QString::fromUtf8(c.entry), QString::fromUtf8(c.text)), c.hidden)
            << c.entry << " / " << c.text;
    }
}

// The broken "regex:(" at the end of the list must not disable the entries before it.
TEST(MessageFilter, SeveralEntriesAnswerAsEachOnItsOwn) {
    const MessageFilter filter(true, {QStringLiteral("кот"), QStringLiteral("котёнок"), QStringLiteral("1.5"),
                                      QStringLiteral("regex:^ping$"), QStringLiteral("regex:(")});
    struct Case {
        const char* text;
        bool hidden;
    } const cases[] = {
        {"котёнок спит", true},  // "кот" fails its boundary, "котёнок" matches at the same place
        {"скот", false},        {"котята", false}, {"v1.5", false}, {"v 1.5", true}, {"PING", true}, {"ping?", false},
    };
    for (const Case& c : cases) EXPECT_EQ(filter.hides(QString::fromUtf8(c.text)), c.hidden) << c.text;
}

// Plain entries of a list are matched together; each keeps its characters literal there too, so
// that "." "+" "|" and "[" of one entry neither match other text nor split the others.
TEST(MessageFilter, PlainEntriesOfAListAreLiteral) {
    const MessageFilter filter(true, {QStringLiteral("кот"), QStringLiteral("котёнок"), QStringLiteral("1.5"),
                                      QStringLiteral("a+b"), QStringLiteral("x|y"), QStringLiteral("[tag]")});
    struct Case {
        const char* text;
        bool hidden;
    } const cases[] = {
        {"1x5", false}, {"1.5", true},                     // "."
        {"aab", false}, {"a+b", true},                     // "+"
        {"x", false},   {"y", false},      {"x|y", true},  // "|"
        {"t", false},   {"[tag]", true},                   // "["
        {"кот", true},  {"котёнок", true},
    };
    for (const Case& c : cases) EXPECT_EQ(filter.hides(QString::fromUtf8(c.text)), c.hidden) << c.text;
}

// The stem has 150 characters and each entry 153, so the first 200 entries alone hold 30600
// characters.
TEST(MessageFilter, LongEntryLists) {
    // Plain entries are matched in groups of 200; here the first group is too large for one
    // pattern and runs entry by entry, the second runs as one. Either way every entry counts as a
    // whole word.
    const QString stem = QStringLiteral("слово").repeated(30);
    QStringList entries;
    // Padding the number to three digits gives all entries the same length, so none is the
    // beginning of another and each can match just its own text.
    for (int i = 0; i < 210; ++i) entries.append(stem + QString::number(i).rightJustified(3, QLatin1Char('0')));
    const MessageFilter filter(true, entries);
    EXPECT_EQ(filter.patterns().size(), 210);
    // These are the first and last entries of both groups, where a wrong group bound would lose
    // one.
    for (int i : {0, 199, 200, 209}) {
        const QString entry = entries.at(i);
        EXPECT_TRUE(filter.hides(QStringLiteral("а вот ") + entry.toUpper() + QStringLiteral("!"))) << i;
        // One more digit continues the word, so the entry no longer ends at a boundary.
        EXPECT_FALSE(filter.hides(entry + QStringLiteral("0"))) << i;
    }
    // The list ends at 209, so this text has the common stem but is no entry.
    EXPECT_FALSE(filter.hides(stem + QStringLiteral("210")));
}

// An empty result tells the caller to skip the entry. An empty pattern has to be refused as well,
// since it would match every text.
TEST(MessageFilter, CompileRefusesWhatMatchesNothing) {
    EXPECT_FALSE(compileFilterWord(QString()).has_value());
    EXPECT_FALSE(compileFilterWord(QStringLiteral("   ")).has_value());
    EXPECT_FALSE(compileFilterWord(QStringLiteral("regex:")).has_value());
    EXPECT_FALSE(compileFilterWord(QStringLiteral("regex:(")).has_value());
    EXPECT_FALSE(compileFilterWord(QStringLiteral("regex:[a-")).has_value());
    EXPECT_TRUE(compileFilterWord(QStringLiteral("regex:(a|b)")).has_value());
    EXPECT_TRUE(compileFilterWord(QStringLiteral("(")).has_value());  // plain entries are escaped
}

TEST(MessageFilter, OffEmptyOrDisabledHidesNothing) {
    const QString text = QStringLiteral("buy spam now");
    EXPECT_FALSE(MessageFilter(false, {QStringLiteral("spam")}).hides(text));
    EXPECT_FALSE(MessageFilter(true, {}).hides(text));
    EXPECT_FALSE(MessageFilter(true, {QStringLiteral("regex:("), QStringLiteral("regex:")}).hides(text));
    // The second argument switches the filter off for this one call, although the filter is
    // enabled and the entry matches.
    EXPECT_FALSE(MessageFilter(true, {QStringLiteral("spam")}).hides(text, true));
    EXPECT_TRUE(MessageFilter(true, {QStringLiteral("spam")}).hides(text));

    // The words keep the unusable entries so that the user's list survives, while the patterns
    // hold just what compiled. The two lists therefore can't be matched up by index.
    const MessageFilter filter(true, {QStringLiteral("regex:("), QStringLiteral("spam"), QString()});
    EXPECT_EQ(filter.words().size(), 3);  // kept as stored
    EXPECT_EQ(filter.patterns().size(), 1);
}

TEST(MessageFilter, LooksAtTheFirst10000CodeUnitsOnly) {
    const MessageFilter filter(true, {QStringLiteral("spam")});
    // The pad is 9996 units long, so "spam" after it fills units 9997 to 10000. With "x " in
    // front, the cut falls after "sp" and nothing matches.
    const QString pad = QString(9995, QLatin1Char('x')) + QLatin1Char(' ');
    EXPECT_TRUE(filter.hides(pad + QStringLiteral("spam")));  // ends at unit 10000
    EXPECT_FALSE(filter.hides(pad + QStringLiteral("x spam")));
    EXPECT_TRUE(filter.hides(pad + QStringLiteral("spamx")));  // the cut ends the text after "spam"
    // An emoji across the cut is left out whole rather than split; the text before it still counts.
    const QString beforeCut = QStringLiteral("spam ") + QString(9994, QLatin1Char('x')) + QStringLiteral("👍");
    EXPECT_TRUE(filter.hides(beforeCut));
}

// The user's own message 2 contains the word too, yet it is neither dropped nor marked.
TEST(MessageFilter, FeedHidesIncomingMatchesOnly) {
    const QDateTime t = at(2024, 5, 1);
    const QList<Message> feed = {incoming(3, 7, t, QStringLiteral("spam again")),
                                 outgoing(2, t, QStringLiteral("no spam please")),
                                 incoming(1, 8, t, QStringLiteral("hello"))};
    const MessageFilter filter(true, {QStringLiteral("spam")});

    // The last argument chooses between dropping the matches and leaving them in the list. The
    // hidden ids are reported both ways, so a caller can still count what was dropped.
    const FilteredFeed dropped = filterFeed(feed, &filter, false, false);
    EXPECT_EQ(dropped.hidden, QSet<qint64>{3});
    EXPECT_EQ(idsOf(dropped.messages), (QList<qint64>{2, 1}));

    const FilteredFeed marked = filterFeed(feed, &filter, false, true);
    EXPECT_EQ(marked.hidden, QSet<qint64>{3});
    EXPECT_EQ(idsOf(marked.messages), (QList<qint64>{3, 2, 1}));

    const MessageFilter off(false, {QStringLiteral("spam")});
    // Three ways to leave a feed whole: no filter, a disabled one, and the third argument, which
    // exempts the whole feed. All must return the messages unchanged and in order.
    for (const FilteredFeed& whole : {filterFeed(feed, nullptr, false, false), filterFeed(feed, &off, false, false),
                                      filterFeed(feed, &filter, true, false)}) {
        EXPECT_TRUE(whole.hidden.isEmpty());
        EXPECT_EQ(whole.messages, feed);
    }
}

// Node 9 is ignored. Its reaction goes in both modes, while its text message 2 is either kept and
// marked or dropped.
TEST(MessageFilter, IgnoredNodes) {
    const QDateTime t = at(2024, 5, 1);
    Message ignoredReaction = reaction(4, 9, t, QStringLiteral("👍"));
    Message ownToIgnored = outgoing(3, t);
    ownToIgnored.fromNum = 9;  // even an own row that names the ignored node stays
    const QList<Message> feed = {ignoredReaction, ownToIgnored, incoming(2, 9, t, QStringLiteral("text")),
                                 incoming(1, 8, t)};

    const FilteredFeed shown = hideIgnored(feed, {9}, true);
    EXPECT_EQ(shown.hidden, QSet<qint64>{2});
    EXPECT_EQ(idsOf(shown.messages), (QList<qint64>{3, 2, 1}));

    // Unlike filterFeed, dropping here leaves the hidden set empty, so the set can't be used to
    // count what was removed.
    const FilteredFeed dropped = hideIgnored(feed, {9}, false);
    EXPECT_TRUE(dropped.hidden.isEmpty());
    EXPECT_EQ(idsOf(dropped.messages), (QList<qint64>{3, 1}));

    const FilteredFeed none = hideIgnored(feed, {}, false);
    EXPECT_TRUE(none.hidden.isEmpty());
    EXPECT_EQ(none.messages, feed);
}

// Missing, broken or non-array JSON gives an empty list rather than an error. In a valid array,
// elements that aren't strings are skipped one by one, while an empty string is kept.
TEST(MessageFilter, StoredLists) {
    struct Case {
        std::optional<QString> text;
        QStringList expected;
    } const cases[] = {
        {std::nullopt, {}},
        {QString(), {}},
        {QStringLiteral("{\"a\":1}"), {}},
        {QStringLiteral("[\"a\""), {}},
        {QStringLiteral("[\"кот\",1,\"\",null,\"dm:5\"]"),
         {QStringLiteral("кот"), QString(""), QStringLiteral("dm:5")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeStringList(c.text), c.expected) << c.text.value_or("<none>").toStdString();
}

// A new entry is trimmed, then compared without regard to case, so "  Кот  " adds nothing to a
// list with "кот". Blank input leaves the list as it is, but a pattern that won't compile is still
// stored.
TEST(MessageFilter, AddingEntries) {
    const QStringList entries = {QStringLiteral("кот")};
    EXPECT_EQ(addFilterWord(entries, QStringLiteral("  Кот  ")), entries);
    EXPECT_EQ(addFilterWord(entries, QStringLiteral("   ")), entries);
    EXPECT_EQ(addFilterWord(entries, QString()), entries);
    EXPECT_EQ(addFilterWord(entries, QStringLiteral(" пёс ")),
              (QStringList{QStringLiteral("кот"), QStringLiteral("пёс")}));
    EXPECT_EQ(addFilterWord({}, QStringLiteral("regex:(")), QStringList{QStringLiteral("regex:(")});
}

}  // namespace
