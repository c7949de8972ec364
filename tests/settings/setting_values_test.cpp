// The setting values in the program's own types: parse rules and defaults, and that a write
// reaches every value at once whichever node database is active.
#include "settings/setting_values.h"
#include "store/live_fixture.h"
#include "store/tables/app_setting_keys.h"

#include <gtest/gtest.h>

namespace {

// Stacks three layers over the inherited sources: the live settings, the typed settings that read
// them, and the values under test. A layer is built on a reference to the one below, so the lower
// one must outlive it.
class SettingValuesTest : public LiveFixture {
protected:
    // The base goes first because it provides the sources. The wait for ready() keeps a test from
    // reading values before the first load; a fatal failure here skips the test body.
    void SetUp() override {
        LiveFixture::SetUp();
        live = std::make_unique<LiveSettings>(*sources);
        settings = typedSettings(*live);
        values = std::make_unique<SettingValues>(*settings);
        ASSERT_TRUE(waitFor([&] { return values->ready(); }));
    }
    // Releases the layers from the top down, then the base, so nothing is left holding a reference
    // to a destroyed layer.
    void TearDown() override {
        values.reset();
        settings.reset();
        live.reset();
        LiveFixture::TearDown();
    }
    // Returns once the live settings show the new text. The tests then read the typed values
    // without waiting, so those must follow the live settings at once.
    void set(const QString& key, const QString& value) {
        setSetting(key, value);
        ASSERT_TRUE(waitFor([&] { return live->value(key) == value; }));
    }

    // Declared from the bottom layer up: members are destroyed in reverse, which matches the order
    // in TearDown.
    std::unique_ptr<LiveSettings> live;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<SettingValues> values;
};

}  // namespace

TEST_F(SettingValuesTest, DefaultsBeforeAnythingIsStored) {
    EXPECT_TRUE(values->autoConnect());
    EXPECT_EQ(values->appTheme(), AppTheme::system);
    EXPECT_EQ(values->accentKey(), QStringLiteral("teal"));
    EXPECT_EQ(values->mentionColorKey(), QStringLiteral("green"));
    EXPECT_EQ(values->screenOrientation(), ScreenOrientation::automatic);
    EXPECT_FALSE(values->positionShare());
    EXPECT_EQ(values->positionIntervalMin(), 15);
    EXPECT_TRUE(values->updateAutoCheck());
    EXPECT_FALSE(values->updateDismissed());
    EXPECT_FALSE(settings->nodeMuted(42));
    EXPECT_EQ(settings->nodeNote(42), QString());
}

// Two opposite rules, both exact about case. Auto-connect and the update check go off for "false"
// alone; position sharing and node muting go on for "true" alone. So "TRUE" leaves the first pair
// on and the second off, and an empty text does the same.
TEST_F(SettingValuesTest, FlagsAreReadExactly) {
    struct Case {
        const char* text;
        bool onUnlessFalse;
        bool onlyWhenTrue;
    };
    const Case cases[] = {{"true", true, true},   {"TRUE", true, false}, {"false", false, false},
                          {"False", true, false}, {"", true, false},     {"1", true, false}};
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        set(SettingKeys::connectionAutoConnect, text);
        set(SettingKeys::positionShare, text);
        set(SettingKeys::updateAutoCheck, text);
        set(AppSettingKeys::nodeMuted(42), text);
        EXPECT_EQ(values->autoConnect(), c.onUnlessFalse) << c.text;
        EXPECT_EQ(values->updateAutoCheck(), c.onUnlessFalse) << c.text;
        EXPECT_EQ(values->positionShare(), c.onlyWhenTrue) << c.text;
        EXPECT_EQ(settings->nodeMuted(42), c.onlyWhenTrue) << c.text;
    }
}

// Whatever is not a whole number from 1 up becomes 15: "2.5" is not rounded, and "99999999999"
// does not fit a 32-bit int.
TEST(SettingValuesParse, TheSharingIntervalIsAWholeNumberOfAtLeastOneMinute) {
    struct Case {
        std::optional<QString> text;
        int minutes;
    };
    // nullopt stands for a key that was never stored, which is distinct from a stored empty text.
    const Case cases[] = {{std::nullopt, 15},          {QStringLiteral("5"), 5},  {QStringLiteral("1"), 1},
                          {QStringLiteral("abc"), 15}, {QStringLiteral("0"), 15}, {QStringLiteral("-3"), 15},
                          {QStringLiteral("2.5"), 15}, {QStringLiteral(""), 15},  {QStringLiteral("99999999999"), 15}};
    for (const Case& c : cases)
        EXPECT_EQ(SettingValues::parseIntervalMin(c.text), c.minutes)
            << c.text.value_or(QStringLiteral("<none>")).toStdString();
}

// An unknown name is written after a valid one that differs from the default, so a reader that
// merely kept its last value would fail here.
TEST_F(SettingValuesTest, NamesAndColoursFallBackToTheirDefaults) {
    set(SettingKeys::appTheme, QStringLiteral("black"));
    EXPECT_EQ(values->appTheme(), AppTheme::black);
    set(SettingKeys::appTheme, QStringLiteral("Black"));
    // Names match by exact case, so "Black" is unknown and gives the default, not the black theme
    // just stored.
    EXPECT_EQ(values->appTheme(), AppTheme::system);
    set(SettingKeys::appAccent, QStringLiteral("purple"));
    EXPECT_EQ(values->accentKey(), QStringLiteral("purple"));
    set(SettingKeys::appAccent, QStringLiteral("mauve"));
    EXPECT_EQ(values->accentKey(), QStringLiteral("teal"));
    set(SettingKeys::appMentionColor, QStringLiteral("off"));
    // "off" is a valid choice with an empty key, unlike the unknown "mauve" below, which gives the
    // default green.
    EXPECT_FALSE(values->mentionColor());
    EXPECT_EQ(values->mentionColorKey(), QString());
    set(SettingKeys::appMentionColor, QStringLiteral("blue"));
    EXPECT_EQ(values->mentionColorKey(), QStringLiteral("blue"));
    set(SettingKeys::appMentionColor, QStringLiteral("mauve"));
    EXPECT_EQ(values->mentionColorKey(), QStringLiteral("green"));
    set(SettingKeys::appOrientation, QStringLiteral("landscapeDown"));
    EXPECT_EQ(values->screenOrientation(), ScreenOrientation::landscapeDown);
    set(SettingKeys::updateDismissed, QStringLiteral("2.1.0"));
    EXPECT_EQ(values->updateDismissedText(), QStringLiteral("2.1.0"));
    set(AppSettingKeys::nodeNote(42), QStringLiteral("на крыше"));
    EXPECT_EQ(settings->nodeNote(42), QStringLiteral("на крыше"));
    EXPECT_EQ(settings->nodeNote(43), QString());
}

TEST_F(SettingValuesTest, ASaveReachesEveryValueWhicheverDatabaseIsActive) {
    // The spies exist before the switch, so the single theme signal expected below covers the
    // switch and the save together.
    QSignalSpy theme(values.get(), &SettingValues::appThemeChanged);
    QSignalSpy share(values.get(), &SettingValues::positionShareChanged);
    QSignalSpy note(settings.get(), &AppSettings::nodeNoteChanged);
    switchToOther();
    awaitResult(settings->saveAppTheme(QStringLiteral("dark")));
    ASSERT_TRUE(waitFor([&] { return values->appTheme() == AppTheme::dark; }));
    EXPECT_EQ(theme.count(), 1);
    EXPECT_EQ(share.count(), 0);
    // The value is in the application database, not in the node database's own file.
    EXPECT_EQ(awaitResult(app->getSetting(SettingKeys::appTheme)), QStringLiteral("dark"));
    awaitResult(settings->saveNodeNote(7, QStringLiteral("x")));
    ASSERT_TRUE(waitFor([&] { return note.count() == 1; }));
    // The signal carries the number of the node whose note changed.
    EXPECT_EQ(note.first().first().toLongLong(), 7);
}
