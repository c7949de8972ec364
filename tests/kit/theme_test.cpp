/*
 * Pins the colours built from a seed and the way the theme object picks among them.
 * buildColorScheme turns a seed, a dark flag and an optional black flag into a full set of roles,
 * which is compared with fixed hex values or with another scheme. The Theme tests then change the
 * choice, the seeds and the system brightness one at a time, reading the resulting colours and
 * counting the changed signals. Their steps build on each other: each expectation depends on the
 * setters called before it, so their order matters.
 */
#include "kit/theme.h"
#include "kit/color_scheme.h"
#include "kit/hct.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

// One role with its expected colour in both brightnesses. The role is held as a pointer to member,
// so one loop can read the same field from two schemes; the name serves only the failure message.
struct Golden {
    const char* role;
    QColor ColorScheme::*member;
    const char* light;
    const char* dark;
};

// The tonal-spot scheme of the teal accent #2E9E8F.
const Golden kTeal[] = {
    {"primary", &ColorScheme::primary, "#006b5f", "#82d5c7"},
    {"onPrimary", &ColorScheme::onPrimary, "#ffffff", "#003731"},
    {"primaryContainer", &ColorScheme::primaryContainer, "#9ef2e3", "#005047"},
    {"secondaryContainer", &ColorScheme::secondaryContainer, "#cce8e2", "#334b47"},
    {"tertiaryContainer", &ColorScheme::tertiaryContainer, "#cbe6ff", "#2d4a60"},
    {"error", &ColorScheme::error, "#ba1a1a", "#ffb4ab"},
    {"surface", &ColorScheme::surface, "#f4fbf8", "#0e1513"},
    {"onSurface", &ColorScheme::onSurface, "#161d1b", "#dde4e1"},
    {"onSurfaceVariant", &ColorScheme::onSurfaceVariant, "#3f4946", "#bec9c5"},
    {"surfaceDim", &ColorScheme::surfaceDim, "#d5dbd9", "#0e1513"},
    {"surfaceBright", &ColorScheme::surfaceBright, "#f4fbf8", "#343b39"},
    {"surfaceContainerLowest", &ColorScheme::surfaceContainerLowest, "#ffffff", "#090f0e"},
    {"surfaceContainerLow", &ColorScheme::surfaceContainerLow, "#eff5f2", "#161d1b"},
    {"surfaceContainer", &ColorScheme::surfaceContainer, "#e9efec", "#1a211f"},
    {"surfaceContainerHigh", &ColorScheme::surfaceContainerHigh, "#e3eae7", "#252b2a"},
    {"surfaceContainerHighest", &ColorScheme::surfaceContainerHighest, "#dde4e1", "#303634"},
    {"outline", &ColorScheme::outline, "#6f7976", "#899390"},
    {"outlineVariant", &ColorScheme::outlineVariant, "#bec9c5", "#3f4946"},
    {"inverseSurface", &ColorScheme::inverseSurface, "#2b3230", "#dde4e1"},
    {"inversePrimary", &ColorScheme::inversePrimary, "#82d5c7", "#006b5f"},
};

}  // namespace

TEST(ColorScheme, TealSeedGivesTheTonalSpotScheme) {
    const QColor seed("#2E9E8F");
    const ColorScheme light = buildColorScheme(seed, false);
    const ColorScheme dark = buildColorScheme(seed, true);
    // name() gives #rrggbb, so these comparisons are exact to the 8-bit channel and leave alpha
    // out.
    for (const Golden& g : kTeal) {
        EXPECT_EQ((light.*g.member).name(), QString(g.light)) << "light " << g.role;
        EXPECT_EQ((dark.*g.member).name(), QString(g.dark)) << "dark " << g.role;
    }
    EXPECT_FALSE(light.dark);
    EXPECT_TRUE(dark.dark);
}

TEST(ColorScheme, OtherAccentsFollowTheirHue) {
    // A few roles of other accents: the palette follows the seed's hue, not its chroma.
    struct Case {
        // Each row checks one light role and one dark role, so both brightnesses are covered for
        // every accent.
        const char* seed;
        const char* lightPrimary;
        const char* darkPrimaryContainer;
    };
    const Case cases[] = {
        {"#3B82F6", "#445e91", "#2b4678"},
        {"#E67E22", "#8a5022", "#6d390b"},
        {"#D2508A", "#8b4a63", "#6f334c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(buildColorScheme(QColor(c.seed), false).primary.name(), QString(c.lightPrimary)) << c.seed;
        EXPECT_EQ(buildColorScheme(QColor(c.seed), true).primaryContainer.name(), QString(c.darkPrimaryContainer))
            << c.seed;
    }
}

TEST(ColorScheme, BlackVariantPutsTheSurfacesOnBlack) {
    const QColor seed("#2E9E8F");
    // The third argument asks for the black variant; the plain dark scheme beside it is the
    // reference for the roles that must not change.
    const ColorScheme black = buildColorScheme(seed, true, true);
    const ColorScheme dark = buildColorScheme(seed, true);
    // The expected surfaces are pure greys with equal channels, without the seed's tint:
    // surfaceContainerLow is #0e0e0e here but #161d1b in the teal dark scheme.
    struct Fixed {
        QColor ColorScheme::*member;
        const char* color;
    };
    const Fixed fixed[] = {
        {&ColorScheme::surface, "#000000"},
        {&ColorScheme::surfaceDim, "#000000"},
        {&ColorScheme::surfaceContainerLowest, "#000000"},
        {&ColorScheme::surfaceContainerLow, "#0e0e0e"},
        {&ColorScheme::surfaceContainer, "#141414"},
        {&ColorScheme::surfaceContainerHigh, "#1b1b1b"},
        {&ColorScheme::surfaceContainerHighest, "#242424"},
        {&ColorScheme::surfaceBright, "#2a2a2a"},
        {&ColorScheme::background, "#000000"},
        {&ColorScheme::bar, "#000000"},
    };
    for (const Fixed& f : fixed) EXPECT_EQ((black.*f.member).name(), QString(f.color));
    // The accent roles stay those of the dark scheme.
    EXPECT_EQ(black.primary, dark.primary);
    // Compared with the dark scheme instead of with hex values, so a change to the dark accents
    // does not need a second edit here.
    EXPECT_EQ(black.primaryContainer, dark.primaryContainer);
    EXPECT_EQ(black.outline, dark.outline);
    // Only the dark theme has a black variant.
    EXPECT_EQ(buildColorScheme(seed, false, true), buildColorScheme(seed, false));
}

TEST(ColorScheme, MentionBubbleIsThePrimaryContainer) {
    // The same two values as the primaryContainer row of kTeal. The loop below ties the function
    // to the scheme for other seeds, black and white among them, which have no hue of their own.
    EXPECT_EQ(mentionBubble(QColor("#2E9E8F"), false).name(), "#9ef2e3");
    EXPECT_EQ(mentionBubble(QColor("#2E9E8F"), true).name(), "#005047");
    // Any seed, either brightness: the very colour of its scheme's primary container.
    for (const char* seed : {"#2E9E8F", "#43A047", "#E91E63", "#FFEB3B", "#000000", "#FFFFFF", "#3F51B5"})
        for (const bool dark : {false, true})
            EXPECT_EQ(mentionBubble(QColor(seed), dark), buildColorScheme(QColor(seed), dark).primaryContainer)
                << seed << (dark ? " dark" : " light");
}

TEST(Hct, RoundTripsSrgbColours) {
    // The top byte FF makes each colour opaque. The greys, black and white matter because their
    // chroma is close to zero, where hue has little meaning.
    for (QRgb rgb : {0xFF2E9E8Fu, 0xFFFF0000u, 0xFF000000u, 0xFFFFFFFFu, 0xFF123456u, 0xFF808080u}) {
        const Hct hct = Hct::fromArgb(rgb);
        EXPECT_EQ(QColor(hct.toArgb()).name(), QColor(rgb).name());
    }
    // Out of gamut: the most colourful blue that sRGB has at that tone, not a clipped other hue.
    const Hct blue = Hct::fromArgb(Hct::toArgb(282.0, 200.0, 30.0));
    // Only hue and tone are held, within what rounding to 8-bit channels can shift. Chroma is left
    // unchecked because the 200 asked for has to give way.
    EXPECT_NEAR(blue.hue, 282.0, 1.5);
    EXPECT_NEAR(blue.tone, 30.0, 0.5);
}

TEST(Theme, FollowsChoiceSeedAndSystem) {
    Theme theme(nullptr);
    // Until the settings are read: system mode (light without a portal) and the teal accent.
    EXPECT_EQ(theme.choice(), "system");
    EXPECT_EQ(theme.seed(), QColor("#2E9E8F"));
    EXPECT_FALSE(theme.dark());
    EXPECT_EQ(theme.primary().name(), "#006b5f");

    // The spy starts after the defaults are checked, so its count covers only the setters below.
    QSignalSpy changed(&theme, &Theme::changed);
    // The system brightness counts while the choice is "system": this one call flips dark() and
    // sends one signal.
    theme.setSystemDark(true);
    EXPECT_TRUE(theme.dark());
    EXPECT_FALSE(theme.black());
    EXPECT_EQ(changed.count(), 1);

    // An explicit choice wins over the system, which still reports dark here.
    theme.setChoice(AppTheme::light);
    EXPECT_FALSE(theme.dark());
    theme.setChoice(AppTheme::dark);
    EXPECT_TRUE(theme.dark());
    EXPECT_EQ(theme.surface().name(), "#0e1513");
    theme.setChoice(AppTheme::black);
    // Black is a kind of dark: both flags are true, so code that asks only dark() still treats it
    // as a dark theme.
    EXPECT_TRUE(theme.dark());
    EXPECT_TRUE(theme.black());
    EXPECT_EQ(theme.surface().name(), "#000000");
    // The teal primary of the dark scheme, unchanged, although the surface above went from #0e1513
    // to #000000.
    EXPECT_EQ(theme.primary().name(), "#82d5c7");

    theme.setSeed(QColor("#3B82F6"));
    EXPECT_NE(theme.primary().name(), "#82d5c7");
    // Nothing changes: no signal.
    const int before = changed.count();
    // Both calls repeat the values already set, so neither may send a signal.
    theme.setChoice(AppTheme::black);
    theme.setSeed(QColor("#3B82F6"));
    EXPECT_EQ(changed.count(), before);
}

TEST(Theme, MentionBubbleFollowsTheMentionColourAndBrightness) {
    Theme theme(nullptr);
    theme.setChoice(AppTheme::light);
    // Green until the settings are read, whatever the accent.
    const QColor green = QColor::fromRgba(parseMentionColor(std::nullopt)->color);
    // The mention colour has its own seed, and its default is whatever parseMentionColor makes of
    // a missing setting.
    EXPECT_EQ(theme.mentionSeed(), green);
    EXPECT_EQ(theme.mentionBubble(), mentionBubble(green, false));
    // A new accent recolours the scheme but must leave the bubble on its green seed.
    theme.setSeed(QColor("#3B82F6"));
    EXPECT_EQ(theme.mentionBubble(), mentionBubble(green, false));

    // Created after the calls above, so that their signals stay out of the counts.
    QSignalSpy changed(&theme, &Theme::changed);
    const QColor pink = QColor::fromRgba(parseMentionColor(QStringLiteral("pink"))->color);
    theme.setMentionSeed(pink);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(theme.mentionBubble(), mentionBubble(pink, false));
    // The second counted signal: the pink seed stays, and only the brightness of its bubble
    // changes.
    theme.setChoice(AppTheme::dark);
    EXPECT_EQ(theme.mentionBubble(), mentionBubble(pink, true));
    // The bubble comes from pink and the container from the blue accent, so equal colours would
    // mean the seeds were mixed up.
    EXPECT_NE(theme.mentionBubble(), theme.primaryContainer());
    theme.setMentionSeed(pink);
    EXPECT_EQ(changed.count(), 2) << "the same colour again changes nothing";
}
