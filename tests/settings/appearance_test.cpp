/*
 * Checks how text becomes a theme, an orientation, an accent or a mention colour, and how the
 * first two become text again. Matching is exact, and unrecognised or missing text gives a default
 * instead of an error, so the tables mix valid names with near misses.
 */
#include "settings/appearance.h"

#include <gtest/gtest.h>

namespace {

TEST(Appearance, ThemeParsesExactNamesOnly) {
    const std::pair<std::optional<QString>, AppTheme> cases[] = {
        {"system", AppTheme::system}, {"light", AppTheme::light},       {"dark", AppTheme::dark},
        {"black", AppTheme::black},   {"Dark", AppTheme::system},       {" dark", AppTheme::system},
        {"", AppTheme::system},       {std::nullopt, AppTheme::system},
    };
    for (const auto& [text, theme] : cases)
        EXPECT_EQ(parseAppTheme(text), theme) << text.value_or("<none>").toStdString();
    // The round trip keeps the two functions in step: a name that the parser did not know would
    // come back as system.
    for (AppTheme theme : {AppTheme::system, AppTheme::light, AppTheme::dark, AppTheme::black})
        EXPECT_EQ(parseAppTheme(appThemeName(theme)), theme);
}

TEST(Appearance, OrientationParsesExactNamesOnly) {
    const std::pair<std::optional<QString>, ScreenOrientation> cases[] = {
        {"auto", ScreenOrientation::automatic},
        {"portrait", ScreenOrientation::portrait},
        {"landscape", ScreenOrientation::landscape},
        {"portraitDown", ScreenOrientation::portraitDown},
        {"landscapeDown", ScreenOrientation::landscapeDown},
        {"portraitdown", ScreenOrientation::automatic},
        {"automatic", ScreenOrientation::automatic},
        {std::nullopt, ScreenOrientation::automatic},
    };
    // The text for automatic is "auto". The word "automatic" is unrecognised and reaches the same
    // value only through the fallback, so the written name is checked separately below.
    for (const auto& [text, orientation] : cases)
        EXPECT_EQ(parseScreenOrientation(text), orientation) << text.value_or("<none>").toStdString();
    EXPECT_EQ(screenOrientationName(ScreenOrientation::automatic), "auto");
    EXPECT_EQ(screenOrientationName(ScreenOrientation::landscapeDown), "landscapeDown");
}

TEST(Appearance, AccentListIsFixed) {
    const QList<Accent>& accents = Accent::all();
    // Stops the test on a wrong size, because the loop below indexes seven entries.
    ASSERT_EQ(accents.size(), 7);
    const Accent expected[] = {
        {"teal", "Бирюзовый", 0xFF2E9E8F},   {"green", "Зелёный", 0xFF22C55E},     {"blue", "Синий", 0xFF3B82F6},
        {"indigo", "Индиго", 0xFF5C6BC0},    {"purple", "Фиолетовый", 0xFF8E5CC4}, {"pink", "Розовый", 0xFFD2508A},
        {"orange", "Оранжевый", 0xFFE67E22},
    };
    // Compared by position, so a changed order fails as well as a changed entry.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(accents[i], expected[i]) << i;
}

TEST(Appearance, AccentAndMentionColourDefaults) {
    EXPECT_EQ(parseAccent(std::nullopt).key, "teal");
    EXPECT_EQ(parseAccent("purple").key, "purple");
    EXPECT_EQ(parseAccent("Purple").key, "teal");
    // "off" has no meaning for the accent and falls back like any unknown key.
    EXPECT_EQ(parseAccent("off").key, "teal");

    // The fallback here is green, not the accent's teal. Only the exact "off" yields no colour;
    // "Off" is unknown and gives green.
    EXPECT_EQ(parseMentionColor(std::nullopt)->key, "green");
    EXPECT_FALSE(parseMentionColor("off").has_value());
    EXPECT_EQ(parseMentionColor("pink")->key, "pink");
    EXPECT_EQ(parseMentionColor("teal")->key, "teal");
    EXPECT_EQ(parseMentionColor("Off")->key, "green");
    EXPECT_EQ(parseMentionColor("")->key, "green");
}

}  // namespace
