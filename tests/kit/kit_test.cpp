/*
 * Pins the rules of the small display helpers (node colours, avatar and badge text, the wide
 * layout, hyphens) as inputs with expected results, then drives the toast list through its life.
 * Each toast test makes its own model, fills it with show and its siblings, and reads it back by
 * row and role. A new toast takes row 0 and pushes the others down, so dismiss and activate go by
 * id, not by row.
 */
#include "kit/kit.h"
#include "kit/toasts.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

TEST(Kit, NodeColourAndAvatarText) {
    struct Case {
        quint32 num;
        const char* fill;
        const char* text;
    };
    const Case cases[] = {
        {0x00FFFFFF, "#ffffff", "#000000"}, {0xABFFFFFF, "#ffffff", "#000000"},  // the top byte does not count
        {0x00000000, "#000000", "#ffffff"}, {0xFF000000, "#000000", "#ffffff"},
        {0x00123456, "#123456", "#ffffff"}, {0x00FFFF00, "#ffff00", "#000000"},  // 0.886 luminance
    };
    for (const Case& c : cases) {
        const QColor fill = kit::nodeColor(c.num);
        EXPECT_EQ(fill.name(), QString(c.fill)) << std::hex << c.num;
        // The text colour comes from the fill just returned, by weighted brightness against 0.6:
        // #123456 gives (0.299 * 18 + 0.587 * 52 + 0.114 * 86) / 255 = 0.18, so white.
        EXPECT_EQ(kit::avatarTextColor(fill).name(), QString(c.text)) << std::hex << c.num;
    }
    // Pure green: 0.587, not above 0.6 → white; a lighter green crosses the line.
    EXPECT_EQ(kit::avatarTextColor(QColor(0, 255, 0)).name(), "#ffffff");
    // Red 40 adds 0.299 * 40 / 255 = 0.047 to green's 0.587; 0.634 is above 0.6, so the text turns
    // black.
    EXPECT_EQ(kit::avatarTextColor(QColor(40, 255, 0)).name(), "#000000");

    // A black avatar on the black theme gets a ring; a coloured one does not, nor black on white.
    EXPECT_TRUE(kit::avatarNeedsRing(QColor(0, 0, 0), QColor(0, 0, 0)));
    // Closeness counts, not equality: #121014 differs from the black background and still needs
    // the ring.
    EXPECT_TRUE(kit::avatarNeedsRing(QColor(0x12, 0x10, 0x14), QColor(0, 0, 0)));
    // lighter(300) triples the HSV value, 86 * 3 = 258, held at 255: a bright blue that stands out
    // by itself.
    EXPECT_FALSE(kit::avatarNeedsRing(QColor(0x12, 0x34, 0x56).lighter(300), QColor(0, 0, 0)));
    EXPECT_FALSE(kit::avatarNeedsRing(QColor(0, 0, 0), QColor(0xFE, 0xF7, 0xFF)));
    EXPECT_TRUE(kit::avatarNeedsRing(QColor(0xFF, 0xFF, 0xFF), QColor(0xFE, 0xF7, 0xFF)));

    EXPECT_EQ(kit::avatarText("  AB "), "AB");
    EXPECT_EQ(kit::avatarText("   "), "?");
    EXPECT_EQ(kit::avatarText(QString()), "?");
    // The emoji is two UTF-16 units; cutting the text after one would leave half a character.
    EXPECT_EQ(kit::avatarText("🦊"), "🦊");
}

TEST(Kit, WidthRuleAndSplitWidths) {
    EXPECT_TRUE(kit::isWide(840));
    EXPECT_FALSE(kit::isWide(839));
    // A fractional width is not rounded up to the limit of 840.
    EXPECT_FALSE(kit::isWide(839.5));
    // The list takes 30% of the width, held between 260 and 380: 1000 gives 300, while 2000 would
    // give 600 and stops at 380.
    EXPECT_EQ(kit::splitListWidth(1000), 300);
    EXPECT_EQ(kit::splitListWidth(2000), 380);
    // 30% would be 252, so the lower limit applies.
    EXPECT_EQ(kit::splitListWidth(840), 260);
    EXPECT_EQ(kit::splitListWidth(1280), 380);
    EXPECT_EQ(kit::splitListWidth(1100), 330);
    // A window that is not wide has no split, which nullopt tells apart from a width of 0.
    EXPECT_EQ(kit::splitListWidth(839), std::nullopt);
}

TEST(Kit, HyphenatedWordsAreKeptWhole) {
    // U+2011 is the non-breaking hyphen: it looks like a hyphen, but a line does not wrap after
    // it.
    const QString kept(QChar(0x2011));
    struct Case {
        const char* text;
        QString laidOut;
    };
    const Case cases[] = {
        {"Wi-Fi", "Wi" + kept + "Fi"},
        {"по mesh-сети.", "по mesh" + kept + "сети."},
        {"BLE-соединения?", "BLE" + kept + "соединения?"},
        {"2026-12-16", "2026" + kept + "12" + kept + "16"},
        // Hyphens that join no word stay: a minus, a dash between blanks, a hyphen at an end.
        {"-5 дБ", "-5 дБ"},
        {"нода - сеть", "нода - сеть"},
        {"Ключ-", "Ключ-"},
        {"--", "--"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(kit::keepWordsWhole(QString::fromUtf8(c.text)), c.laidOut) << c.text;
}

TEST(Kit, BadgeText) {
    EXPECT_EQ(kit::badgeText(0), "");
    EXPECT_EQ(kit::badgeText(-3), "");
    EXPECT_EQ(kit::badgeText(1), "1");
    EXPECT_EQ(kit::badgeText(99), "99");
    EXPECT_EQ(kit::badgeText(100), "99+");
    EXPECT_EQ(kit::badgeText(123456), "99+");
}

TEST(Toasts, DurationGrowsWithTheText) {
    // 3000 ms plus 40 per unit, capped at 8000: 124 units give 7960, and 125 reach the cap
    // exactly.
    EXPECT_EQ(toastDuration("").count(), 3000);
    EXPECT_EQ(toastDuration(QString(1, 'a')).count(), 3040);
    EXPECT_EQ(toastDuration(QString(50, 'a')).count(), 5000);
    EXPECT_EQ(toastDuration(QString(124, 'a')).count(), 7960);
    EXPECT_EQ(toastDuration(QString(125, 'a')).count(), 8000);
    EXPECT_EQ(toastDuration(QString(5000, 'a')).count(), 8000);
    // UTF-16 units: an emoji outside the basic plane counts twice.
    EXPECT_EQ(toastDuration("😀").count(), 3080);
}

TEST(Toasts, NewestFirstAndAtMostThree) {
    Toasts toasts(nullptr);
    // Watches the model's signals from here on and aborts the test if rows change without matching
    // begin and end notices.
    QAbstractItemModelTester tester(&toasts, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const int first = toasts.show("one");
    toasts.success("two");
    toasts.error("three");
    ASSERT_EQ(toasts.rowCount(), 3);
    EXPECT_EQ(toasts.data(toasts.index(0), Toasts::TextRole), "three");
    EXPECT_EQ(toasts.data(toasts.index(0), Toasts::KindRole), int(ToastKind::error));
    EXPECT_EQ(toasts.data(toasts.index(1), Toasts::KindRole), int(ToastKind::success));
    EXPECT_EQ(toasts.data(toasts.index(2), Toasts::IdRole), first);

    QSignalSpy removed(&toasts, &QAbstractItemModel::rowsRemoved);
    toasts.show("four");
    ASSERT_EQ(toasts.rowCount(), 3);
    ASSERT_EQ(removed.count(), 1);
    // Argument 1 of rowsRemoved is the first removed row. Row 3 exists only while four toasts are
    // listed, so the new one goes in before the oldest leaves.
    EXPECT_EQ(removed.first().at(1).toInt(), 3);  // the oldest, at the end
    QStringList texts;
    for (int row = 0; row < toasts.rowCount(); ++row)
        texts.append(toasts.data(toasts.index(row), Toasts::TextRole).toString());
    EXPECT_EQ(texts, QStringList({"four", "three", "two"}));
    // Dismissing one that is gone does nothing.
    toasts.dismiss(first);
    EXPECT_EQ(toasts.rowCount(), 3);
}

TEST(Toasts, ClickClosesThenRunsTheAction) {
    Toasts toasts(nullptr);
    // Starts at -1, a count no model can have, so an action that never ran fails the check below.
    int rowsWhenRun = -1;
    const int id = toasts.show("open", ToastKind::info, [&] { rowsWhenRun = toasts.rowCount(); });
    toasts.show("plain");
    EXPECT_TRUE(toasts.data(toasts.index(1), Toasts::TappableRole).toBool());
    EXPECT_FALSE(toasts.data(toasts.index(0), Toasts::TappableRole).toBool());
    toasts.activate(id);
    // Only "plain" is left when the action runs; 2 would mean it ran before its own toast was
    // closed.
    EXPECT_EQ(rowsWhenRun, 1);
    // A toast without an action just closes.
    toasts.activate(toasts.data(toasts.index(0), Toasts::IdRole).toInt());
    EXPECT_EQ(toasts.rowCount(), 0);
    // With no rows left, index(0) is invalid, and data answers it with an empty QVariant.
    EXPECT_EQ(toasts.data(toasts.index(0), Toasts::DurationRole), QVariant());
}
