#include "chat/emoji_catalog.h"

#include <gtest/gtest.h>

namespace {

QString emojiOf(const EmojiCatalog& catalog, int index) { return catalog.entries().at(index).emoji; }

QStringList found(const EmojiCatalog& catalog, const QString& query) {
    QStringList out;
    for (int i : catalog.search(query)) out.append(emojiOf(catalog, i));
    return out;
}

}  // namespace

TEST(EmojiCatalog, BuiltInTableHasTheUnicodeGroupsInOrder) {
    const EmojiCatalog& catalog = EmojiCatalog::builtIn();
    ASSERT_TRUE(catalog.error().isEmpty()) << catalog.error().toStdString();
    ASSERT_FALSE(catalog.isEmpty());
    QStringList keys, names;
    int next = 0;
    for (const EmojiGroup& group : catalog.groups()) {
        keys.append(group.key);
        names.append(group.unicodeName);
        EXPECT_EQ(group.first, next) << group.key.toStdString();
        EXPECT_GT(group.count, 0) << group.key.toStdString();
        next = group.first + group.count;
    }
    // The components (skin tones and hair on their own) are no emoji to send: their group is gone.
    EXPECT_EQ(keys, (QStringList{"smileys", "people", "animals", "food", "travel", "activities", "objects", "symbols",
                                 "flags"}));
    EXPECT_EQ(names.first(), QStringLiteral("Smileys & Emotion"));
    EXPECT_EQ(names.last(), QStringLiteral("Flags"));
    EXPECT_EQ(next, catalog.entries().size());
    EXPECT_EQ(catalog.groups().first().title, QStringLiteral("Смайлики и эмоции"));
    EXPECT_EQ(emojiOf(catalog, 0), QStringLiteral("😀"));

    // Each emoji sits in its group.
    const struct {
        const char* emoji;
        const char* group;
    } placed[] = {{"😂", "smileys"},    {"👍", "people"},  {"🐱", "animals"},       {"🍕", "food"},  {"🚗", "travel"},
                  {"⚽", "activities"}, {"💡", "objects"}, {"#️⃣", "symbols"}, {"🇷🇺", "flags"}};
    for (const auto& p : placed) {
        const std::optional<int> at = catalog.find(QString::fromUtf8(p.emoji));
        ASSERT_TRUE(at.has_value()) << p.emoji;
        EXPECT_EQ(catalog.groups().at(catalog.entries().at(*at).group).key, QString::fromLatin1(p.group)) << p.emoji;
    }
}

TEST(EmojiCatalog, OnlyFullyQualifiedEmojiWithTheirSkinTonesAttached) {
    const EmojiCatalog& catalog = EmojiCatalog::builtIn();
    // The heart and the smile carry the emoji presentation selector; the bare forms are not listed.
    EXPECT_TRUE(catalog.find(QStringLiteral("❤️")).has_value());
    EXPECT_FALSE(catalog.find(QStringLiteral("❤")).has_value());
    EXPECT_TRUE(catalog.find(QStringLiteral("☺️")).has_value());
    EXPECT_FALSE(catalog.find(QStringLiteral("☺")).has_value());
    EXPECT_FALSE(catalog.find(QStringLiteral("🏻")).has_value()) << "a skin tone alone";

    // No listed emoji is a skin-tone variant: those hang on their base, lightest first.
    for (const EmojiEntry& entry : catalog.entries())
        for (char32_t c : entry.emoji.toUcs4()) ASSERT_FALSE(c >= 0x1F3FB && c <= 0x1F3FF) << entry.emoji.toStdString();
    const EmojiEntry& thumbs = catalog.entries().at(catalog.find(QStringLiteral("👍")).value());
    EXPECT_EQ(thumbs.tones, (QStringList{"👍🏻", "👍🏼", "👍🏽", "👍🏾", "👍🏿"}));
    EXPECT_EQ(catalog.find(QStringLiteral("👍🏽")), catalog.find(QStringLiteral("👍")));
    // A base written with the selector takes variants written without it.
    const EmojiEntry& hand = catalog.entries().at(catalog.find(QStringLiteral("🖐️")).value());
    EXPECT_EQ(hand.tones.first(), QStringLiteral("🖐🏻"));
    // Two people: the same tone on both; mixed tones are not offered.
    const EmojiEntry& pair = catalog.entries().at(catalog.find(QStringLiteral("🧑‍🤝‍🧑")).value());
    EXPECT_EQ(pair.tones.last(), QStringLiteral("🧑🏿‍🤝‍🧑🏿"));
    EXPECT_FALSE(catalog.find(QStringLiteral("🫱🏻‍🫲🏼")).has_value());
    EXPECT_TRUE(catalog.entries().at(catalog.find(QStringLiteral("😀")).value()).tones.isEmpty());
}

TEST(EmojiCatalog, SearchesRussianKeywordsAndNames) {
    const EmojiCatalog& catalog = EmojiCatalog::builtIn();
    const EmojiEntry& fire = catalog.entries().at(catalog.find(QStringLiteral("🔥")).value());
    EXPECT_EQ(fire.name, QStringLiteral("огонь"));
    EXPECT_TRUE(fire.keywords.contains(QStringLiteral("пламя")));

    const struct {
        const char* query;
        const char* first;  // the best match
        const char* also;   // found as well
    } cases[] = {
        {"огонь", "🔥", "🧯"},                               // the emoji of that name before those tagged with it
        {"ОГОНЬ", "🔥", "🕯️"},                            // any letter case
        {"большой палец", "👍", "👍"},                          // every word must match
        {"пламя", "❤️‍🔥", "🔥"},                      // a keyword; ties keep the table's order
        {"россия", "🪆", "🇷🇺"},                             // a flag by its country (the dolls are tagged so too)
        {"флаг россия", "🇷🇺", "🇷🇺"},     {"ёлка", "🌲", "🌲"},  // ё read as е
        {"  кот  ", "😺", "🐱"},                                // blanks around
        {"thumbs up", "👍", "👍"},                              // the English name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const QStringList result = found(catalog, QString::fromUtf8(c.query));
        ASSERT_FALSE(result.isEmpty());
        EXPECT_EQ(result.first(), QString::fromUtf8(c.first));
        EXPECT_TRUE(result.contains(QString::fromUtf8(c.also)));
    }
    // A word equal to a keyword (cat) before one that begins a word (Côte d'Ivoire), before one
    // inside a word (farmer: "скотовод"), whatever the table's order.
    const QStringList cat = found(catalog, QStringLiteral("кот"));
    const qsizetype exact = cat.indexOf(QStringLiteral("🐱"));
    const qsizetype start = cat.indexOf(QStringLiteral("🇨🇮"));
    const qsizetype inside = cat.indexOf(QStringLiteral("🧑‍🌾"));
    EXPECT_GE(exact, 0);
    EXPECT_LT(exact, start);
    EXPECT_LT(start, inside);
    EXPECT_EQ(inside, cat.size() - 2) << "the farmer and the disco ball come last";
    EXPECT_TRUE(found(catalog, QString()).isEmpty());
    EXPECT_TRUE(found(catalog, QStringLiteral(" , ")).isEmpty());
    EXPECT_TRUE(found(catalog, QStringLiteral("огонь zzzz")).isEmpty());
}

TEST(EmojiCatalog, ParsesItsFormAndRefusesBadLines) {
    const EmojiCatalog ok = EmojiCatalog::parse(
        u"=Smileys & Emotion\n😀\t\tулыбка\tлицо|радость\tgrinning face\n=Component\n"
        u"=People & Body\n👍\t👍🏻 👍🏼 👍🏽 👍🏾 👍🏿\t\t\tthumbs up\n");
    ASSERT_TRUE(ok.error().isEmpty()) << ok.error().toStdString();
    ASSERT_EQ(ok.groups().size(), 2) << "an empty group is dropped";
    EXPECT_EQ(ok.groups().at(1).key, QStringLiteral("people"));
    EXPECT_EQ(ok.groups().at(1).first, 1);
    EXPECT_EQ(ok.entries().at(1).shownName(), QStringLiteral("thumbs up")) << "no Russian name: the English one";
    EXPECT_EQ(ok.search(QStringLiteral("радость")), QList<int>{0});

    const struct {
        const char* name;
        const char16_t* text;
        const char* error;
    } bad[] = {
        {"emoji before a group", u"😀\t\tулыбка\t\tgrinning\n", "line 1"},
        {"four fields", u"=Smileys & Emotion\n😀\t\tулыбка\tgrinning\n", "line 2"},
        {"three tones", u"=People & Body\n\n👍\t👍🏻 👍🏼 👍🏽\t\t\tthumbs up\n", "line 3"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        const EmojiCatalog catalog = EmojiCatalog::parse(QStringView(b.text));
        EXPECT_TRUE(catalog.isEmpty());
        EXPECT_TRUE(catalog.groups().isEmpty());
        EXPECT_TRUE(catalog.error().contains(QString::fromLatin1(b.error))) << catalog.error().toStdString();
    }
}
