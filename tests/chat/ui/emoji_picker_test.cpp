// The emoji picker's grid without drawing: groups filled up to whole rows, what the font cannot
// draw left out, search and the way back to the groups.
#include "chat/ui/emoji_font.h"
#include "chat/ui/emoji_picker_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

// Nine smileys (one row and a bit), two hands with skin tones and a flag.
const EmojiCatalog& sampleCatalog() {
    static const EmojiCatalog catalog = EmojiCatalog::parse(
        u"=Smileys & Emotion\n"
        u"😀\t\tширокая улыбка\tлицо|улыбка\tgrinning face\n"
        u"😃\t\tсмеется\tлицо|смех|улыбка\tgrinning face with big eyes\n"
        u"😄\t\t\t\tgrinning face with smiling eyes\n"
        u"😁\t\tсветится от счастья\tулыбка\tbeaming face\n"
        u"😆\t\tжмурится от смеха\tсмех\tsquinting face\n"
        u"😅\t\tнервный смех\tсмех|пот\tgrinning face with sweat\n"
        u"🤣\t\tкатается по полу\tсмех\trolling on the floor\n"
        u"😂\t\tслезы радости\tсмех|слезы\tface with tears of joy\n"
        u"🙂\t\tулыбается\tулыбка\tslightly smiling face\n"
        u"=People & Body\n"
        u"👍\t👍🏻 👍🏼 👍🏽 👍🏾 👍🏿\tпалец вверх\tхорошо\tthumbs up\n"
        u"👋\t👋🏻 👋🏼 👋🏽 👋🏾 👋🏿\tмашет рукой\tпривет\twaving hand\n"
        u"=Flags\n"
        u"🇷🇺\t\tфлаг: Россия\tфлаг\tflag: Russia\n");
    return catalog;
}

// The sample's "font": no flags, and one waving hand's dark tone missing.
bool sampleDrawable(const QString& emoji) {
    return emoji != QStringLiteral("🇷🇺") && emoji != QStringLiteral("👋🏿");
}

QStringList rowsOf(const EmojiPickerModel& model) {
    QStringList rows;
    for (int r = 0; r < model.rowCount(); ++r)
        rows.append(model.data(model.index(r), EmojiPickerModel::EmojiRole).toString());
    return rows;
}

}  // namespace

TEST(EmojiPicker, GroupsStartOnRowsOfTheirOwnAndHoldOnlyWhatCanBeDrawn) {
    ASSERT_TRUE(sampleCatalog().error().isEmpty()) << sampleCatalog().error().toStdString();
    EmojiPickerModel model(sampleCatalog(), sampleDrawable);
    EXPECT_EQ(model.columns(), 8);

    // The flags have nothing to draw: no category for them.
    const QVariantList categories = model.categories();
    ASSERT_EQ(categories.size(), 2);
    EXPECT_EQ(categories.at(0).toMap().value(QStringLiteral("key")).toString(), QStringLiteral("smileys"));
    EXPECT_EQ(categories.at(1).toMap().value(QStringLiteral("title")).toString(), QStringLiteral("Люди и тело"));

    // Nine smileys fill two rows (seven blank cells); the hands start the third.
    const QStringList rows = rowsOf(model);
    ASSERT_EQ(rows.size(), 24);
    EXPECT_EQ(rows.first(), QStringLiteral("😀"));
    EXPECT_EQ(rows.at(8), QStringLiteral("🙂"));
    for (int r = 9; r < 16; ++r) EXPECT_TRUE(rows.at(r).isEmpty()) << r;
    EXPECT_EQ(rows.at(16), QStringLiteral("👍"));
    EXPECT_EQ(model.firstRowOf(0), 0);
    EXPECT_EQ(model.firstRowOf(1), 16);
    EXPECT_EQ(model.firstRowOf(2), -1);
    const struct { int row, category; } at[] = {{0, 0}, {15, 0}, {16, 1}, {23, 1}, {24, -1}, {-1, -1}};
    for (const auto& a : at) EXPECT_EQ(model.categoryAt(a.row), a.category) << a.row;

    // Skin tones only when every variant can be drawn.
    EXPECT_EQ(model.data(model.index(16), EmojiPickerModel::TonesRole).toStringList().size(), 5);
    EXPECT_TRUE(model.data(model.index(17), EmojiPickerModel::TonesRole).toStringList().isEmpty());
    // The Russian name, else the English one.
    EXPECT_EQ(model.data(model.index(16), EmojiPickerModel::NameRole).toString(), QStringLiteral("палец вверх"));
    EXPECT_EQ(model.data(model.index(2), EmojiPickerModel::NameRole).toString(),
              QStringLiteral("grinning face with smiling eyes"));
    EXPECT_EQ(model.emojiAt(9), QString()) << "a blank cell offers nothing";
}

TEST(EmojiPicker, SearchReplacesTheRowsAndClearingItBringsTheGroupsBack) {
    EmojiPickerModel model(sampleCatalog(), sampleDrawable);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy query(&model, &EmojiPickerModel::queryChanged);

    model.setQuery(QStringLiteral("Смех"));
    EXPECT_TRUE(model.searching());
    // The emoji named so first, then the others carrying the word in the table's order.
    EXPECT_EQ(rowsOf(model), (QStringList{"😃", "😆", "😅", "🤣", "😂"}));
    EXPECT_EQ(model.categoryAt(0), -1) << "results belong to no category";
    EXPECT_EQ(model.firstRowOf(1), -1);

    model.setQuery(QStringLiteral("улыбка смех"));
    EXPECT_EQ(rowsOf(model), (QStringList{"😃"}));
    // What the font cannot draw is not found either.
    model.setQuery(QStringLiteral("флаг"));
    EXPECT_TRUE(model.searching());
    EXPECT_EQ(model.rowCount(), 0);
    model.setQuery(QStringLiteral("привет"));
    EXPECT_EQ(rowsOf(model), (QStringList{"👋"}));

    model.setQuery(QStringLiteral("   "));
    EXPECT_FALSE(model.searching());
    EXPECT_EQ(model.rowCount(), 24);
    EXPECT_EQ(model.firstRowOf(1), 16);
    EXPECT_EQ(reset.count(), 0) << "rows are removed and inserted, never reset";
    EXPECT_EQ(query.count(), 5);

    model.setCategory(1);
    EXPECT_EQ(model.category(), 1);
    model.setCategory(5);
    EXPECT_EQ(model.category(), 1) << "no such category";
    model.setQuery(QStringLiteral("пот"));
    model.reset();
    EXPECT_EQ(model.category(), 0);
    EXPECT_TRUE(model.query().isEmpty());
    EXPECT_EQ(model.rowCount(), 24);
}

TEST(EmojiFont, EmojiPresentationForTextSymbols) {
    struct Case {
        const char16_t* emoji;
        const char16_t* presented;
    };
    const Case cases[] = {
        {u"❤", u"❤\uFE0F"},        // the heart of a reaction from an older client
        {u"❤\uFE0F", u"❤\uFE0F"},  // already asked for
        {u"☺\uFE0E", u"☺\uFE0E"},  // the text form asked for on purpose stays
        {u"👍", u"👍"},              // emoji by default: nothing to add
        {u"👍🏽", u"👍🏽"},
        {u"✔", u"✔\uFE0F"},
        {u"©", u"©\uFE0F"},
        {u"❤\uFE0F\u200D🔥", u"❤\uFE0F\u200D🔥"},  // a joined sequence keeps its form
        {u"🏃\u200D♂", u"🏃\u200D♂\uFE0F"},
        {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EmojiFont::withEmojiPresentation(QString::fromUtf16(c.emoji)), QString::fromUtf16(c.presented))
            << QString::fromUtf16(c.emoji).toStdString();
}
