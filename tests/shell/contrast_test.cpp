// Every colour pair the kit draws text or icons with is readable in the light, dark and black
// themes, for every accent the user can choose: 4.5:1 for text, 3:1 for large text, icons and the
// outlines of controls.
#include "kit/kit.h"
#include "kit/theme.h"
#include "settings/appearance.h"
#include "shell/link_status.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Role = std::function<QColor(const Theme&)>;

struct Pair {
    std::string what;
    Role foreground;
    Role background;
    double bar;
};

Role role(QColor (Theme::*getter)() const) {
    return [getter](const Theme& theme) { return (theme.*getter)(); };
}

// A surface under the state layer that stays while a control is hovered or has the keyboard focus:
// the layer's colour over it at 8 % (a press, 12 %, lasts a moment).
Role hovered(QColor (Theme::*surface)() const, QColor (Theme::*layer)() const) {
    return [surface, layer](const Theme& theme) {
        const QColor under = (theme.*surface)();
        const QColor over = (theme.*layer)();
        const float a = 0.08f;
        return QColor::fromRgbF(float(over.redF()) * a + float(under.redF()) * (1 - a),
                                float(over.greenF()) * a + float(under.greenF()) * (1 - a),
                                float(over.blueF()) * a + float(under.blueF()) * (1 - a));
    };
}

const std::vector<Pair>& kitPairs() {
    static const std::vector<Pair> pairs = [] {
        std::vector<Pair> list;
        const auto text = kit::textContrast;
        const auto large = kit::largeContrast;
        // Surfaces that carry text: pages, cards, sheets and bars, other people's bubbles.
        const std::pair<const char*, Role> surfaces[] = {
            {"surface", role(&Theme::surface)},
            {"background", role(&Theme::background)},
            {"bar", role(&Theme::bar)},
            {"surfaceContainerLow", role(&Theme::surfaceContainerLow)},
            {"surfaceContainer", role(&Theme::surfaceContainer)},
            {"surfaceContainerHigh", role(&Theme::surfaceContainerHigh)},
            {"surfaceContainerHighest", role(&Theme::surfaceContainerHighest)},
        };
        for (const auto& [name, surface] : surfaces) {
            const std::string on = std::string(" on ") + name;
            // Text: titles, secondary lines, text buttons and links, error lines, notes, good news.
            for (const auto& [fg, getter] : std::initializer_list<std::pair<const char*, Role>>{
                     {"onSurface", role(&Theme::onSurface)},
                     {"onSurfaceVariant", role(&Theme::onSurfaceVariant)},
                     {"primary", role(&Theme::primary)},
                     {"error", role(&Theme::error)},
                     {"warning", role(&Theme::warning)},
                     {"success", role(&Theme::success)},
                 })
                list.push_back({fg + on, getter, surface, text});
            // Outlines of fields, switches and outlined buttons; the focus ring.
            list.push_back({"outline" + on, role(&Theme::outline), surface, large});
            // The hint of an empty field: lighter than entered text, but it still reads.
            list.push_back({"placeholder" + on, role(&Theme::placeholder), surface, large});
        }
        // Text on filled containers: filled and tonal buttons, chips, own bubbles, the chosen segment.
        list.push_back({"onPrimary on primary", role(&Theme::onPrimary), role(&Theme::primary), text});
        list.push_back({"onPrimaryContainer on primaryContainer", role(&Theme::onPrimaryContainer),
                        role(&Theme::primaryContainer), text});
        list.push_back({"onSecondaryContainer on secondaryContainer", role(&Theme::onSecondaryContainer),
                        role(&Theme::secondaryContainer), text});
        list.push_back({"onTertiaryContainer on tertiaryContainer", role(&Theme::onTertiaryContainer),
                        role(&Theme::tertiaryContainer), text});
        list.push_back(
            {"onSurface on tertiaryContainer", role(&Theme::onSurface), role(&Theme::tertiaryContainer), text});
        list.push_back({"onSurfaceVariant on primaryContainer", role(&Theme::onSurfaceVariant),
                        role(&Theme::primaryContainer), text});
        list.push_back({"onError on error", role(&Theme::onError), role(&Theme::error), text});
        list.push_back(
            {"inverseOnSurface on inverseSurface", role(&Theme::inverseOnSurface), role(&Theme::inverseSurface), text});
        // The chosen entry of a drop-down.
        list.push_back(
            {"onSurface on secondaryContainer", role(&Theme::onSurface), role(&Theme::secondaryContainer), text});
        // Labels under the state layer of a hovered or focused control: filled, tonal, outlined and
        // text buttons, menu entries, fields, the navigation's destinations.
        list.push_back({"onPrimary on hovered primary", role(&Theme::onPrimary),
                        hovered(&Theme::primary, &Theme::onPrimary), text});
        list.push_back({"onSecondaryContainer on hovered secondaryContainer", role(&Theme::onSecondaryContainer),
                        hovered(&Theme::secondaryContainer, &Theme::onSecondaryContainer), text});
        list.push_back(
            {"onError on hovered error", role(&Theme::onError), hovered(&Theme::error, &Theme::onError), text});
        for (const auto& [name, surface] : std::initializer_list<std::pair<const char*, QColor (Theme::*)() const>>{
                 {"surface", &Theme::surface},
                 {"background", &Theme::background},
                 {"surfaceContainerLow", &Theme::surfaceContainerLow},
                 {"surfaceContainer", &Theme::surfaceContainer},
                 {"surfaceContainerHigh", &Theme::surfaceContainerHigh},
             }) {
            list.push_back({std::string("primary on hovered ") + name, role(&Theme::primary),
                            hovered(surface, &Theme::primary), text});
            list.push_back({std::string("onSurface on hovered ") + name, role(&Theme::onSurface),
                            hovered(surface, &Theme::onSurface), text});
            list.push_back(
                {std::string("error on hovered ") + name, role(&Theme::error), hovered(surface, &Theme::error), text});
        }
        list.push_back({"onSurfaceVariant on hovered bar", role(&Theme::onSurfaceVariant),
                        hovered(&Theme::bar, &Theme::onSurface), text});
        // The one look of disabled labels, values and icons, on everything they are drawn on: the
        // page, the bars, cards, sheets and menus, and a disabled button's container.
        const char* disabledOn[] = {"surface",
                                    "background",
                                    "bar",
                                    "surfaceContainerLowest",
                                    "surfaceContainerLow",
                                    "surfaceContainer",
                                    "surfaceContainerHigh",
                                    "surfaceContainerHighest",
                                    "a disabled button on a card",
                                    "a disabled button on the page"};
        for (int i = 0; i < int(std::size(disabledOn)); ++i)
            list.push_back({std::string("disabledContent on ") + disabledOn[i], role(&Theme::disabledContent),
                            [i](const Theme& theme) { return Theme::disabledBackgrounds(theme.scheme()).value(i); },
                            large});
        // The progress bar's indicator on its track.
        list.push_back(
            {"primary on secondaryContainer", role(&Theme::primary), role(&Theme::secondaryContainer), large});
        // A message that mentions the user: its text, its author and its time.
        list.push_back({"onSurface on mentionBubble", role(&Theme::onSurface), role(&Theme::mentionBubble), text});
        list.push_back({"primary on mentionBubble", role(&Theme::primary), role(&Theme::mentionBubble), text});
        list.push_back(
            {"onSurfaceVariant on mentionBubble", role(&Theme::onSurfaceVariant), role(&Theme::mentionBubble), text});
        // Helper text under fields and choices, and the explanation under a disabled one, on the
        // settings cards and on the page.
        for (const auto& [name, surface] : std::initializer_list<std::pair<const char*, Role>>{
                 {"card", role(&Theme::surfaceContainerLow)}, {"page", role(&Theme::background)}})
            list.push_back({std::string("helper text (onSurfaceVariant) on the ") + name,
                            role(&Theme::onSurfaceVariant), surface, text});
        // The message footer's words and numbers (RX, hops, S/R, the time) on every bubble.
        for (const auto& [name, bubble] : std::initializer_list<std::pair<const char*, Role>>{
                 {"another's bubble", role(&Theme::surfaceContainerHigh)},
                 {"an own bubble", role(&Theme::primaryContainer)},
                 {"a mention's bubble", role(&Theme::mentionBubble)}})
            list.push_back({std::string("message footer (onSurfaceVariant) on ") + name, role(&Theme::onSurfaceVariant),
                            bubble, text});
        // The GlyphZip toggle's label, in each level's colour made readable on the composer, on
        // its pill (the colour at 18 % over the composer): a control's 3:1.
        for (const char* level : {"#9E9E9E", "#34A853", "#F29900", "#E53935"}) {
            const QColor tone(level);
            const Role label = [tone](const Theme& theme) {
                return kit::readableOn(tone, theme.surfaceContainerLow(), kit::textContrast);
            };
            const Role pill = [label](const Theme& theme) {
                const QColor over = label(theme);
                const QColor under = theme.surfaceContainerLow();
                const float a = 0.18f;
                return QColor::fromRgbF(float(over.redF()) * a + float(under.redF()) * (1 - a),
                                        float(over.greenF()) * a + float(under.greenF()) * (1 - a),
                                        float(over.blueF()) * a + float(under.blueF()) * (1 - a));
            };
            list.push_back({std::string("ZIP label ") + level + " on its pill", label, pill, large});
            list.push_back({std::string("ZIP label ") + level + " on the composer", label,
                            role(&Theme::surfaceContainerLow), text});
        }
        return list;
    }();
    return pairs;
}

}  // namespace

TEST(Contrast, RatiosOfKnownColours) {
    EXPECT_DOUBLE_EQ(kit::contrastRatio(Qt::black, Qt::white), 21.0);
    EXPECT_DOUBLE_EQ(kit::contrastRatio(Qt::white, Qt::white), 1.0);
    // The order does not matter.
    EXPECT_DOUBLE_EQ(kit::contrastRatio(QColor("#767676"), Qt::white),
                     kit::contrastRatio(Qt::white, QColor("#767676")));
    // #767676 is the lightest grey that passes on white.
    EXPECT_NEAR(kit::contrastRatio(QColor("#767676"), Qt::white), 4.54, 0.01);
    // The green once used for "только что" on the light surface, and a translucent black.
    EXPECT_NEAR(kit::contrastRatio(QColor("#4CAF50"), QColor("#F4FBF8")), 2.6, 0.1);
    EXPECT_NEAR(kit::contrastRatio(QColor(0, 0, 0, 128), Qt::white), kit::contrastRatio(QColor("#7f7f7f"), Qt::white),
                0.05);
}

TEST(Contrast, EveryKitPairInEveryThemeAndAccent) {
    QStringList failures;
    for (const Accent& accent : Accent::all()) {
        for (AppTheme choice : {AppTheme::light, AppTheme::dark, AppTheme::black}) {
            for (const auto& mention : Accent::all()) {
                Theme theme(nullptr);
                theme.setChoice(choice);
                theme.setSeed(QColor::fromRgba(accent.color));
                theme.setMentionSeed(QColor::fromRgba(mention.color));
                for (const Pair& pair : kitPairs()) {
                    // Only the mention pairs depend on the mention colour.
                    if (mention.key != "green" && pair.what.find("mention") == std::string::npos) continue;
                    const QColor fg = pair.foreground(theme);
                    const QColor bg = pair.background(theme);
                    const double ratio = kit::contrastRatio(fg, bg);
                    if (ratio < pair.bar)
                        failures.append(QString("%1 %2 (mention %3): %4 %5 on %6 = %7 < %8")
                                            .arg(accent.key, appThemeName(choice), mention.key,
                                                 QString::fromStdString(pair.what), fg.name(), bg.name())
                                            .arg(ratio, 0, 'f', 2)
                                            .arg(pair.bar));
                }
            }
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " pairs below the bar:\n"
                                    << failures.join('\n').toStdString();
}

// The link badge's and the status dot's colours are the same in every theme; drawn through
// kit::readableOn they read on the app bar (text), the rail and the cards (marks) of each theme.
TEST(Contrast, StatusColoursAreMadeReadableInEveryTheme) {
    QStringList failures;
    for (AppTheme choice : {AppTheme::light, AppTheme::dark, AppTheme::black}) {
        Theme theme(nullptr);
        theme.setChoice(choice);
        for (LinkLevel level : {LinkLevel::connecting, LinkLevel::connected, LinkLevel::disconnected}) {
            const QColor text = kit::readableOn(linkLevelColor(level), theme.surfaceContainer(), kit::textContrast);
            for (const QColor& bar : {theme.background(), theme.surfaceContainer()})
                if (kit::contrastRatio(text, bar) < kit::textContrast)
                    failures.append(QString("%1: badge %2 on %3").arg(appThemeName(choice), text.name(), bar.name()));
            // The hue stays: a green link is still green.
            EXPECT_NEAR(text.toHsl().hslHueF(), linkLevelColor(level).toHsl().hslHueF(), 0.02);
        }
        for (RadioState state :
             {RadioState::idle, RadioState::connecting, RadioState::ready, RadioState::waitingReconnect}) {
            const QColor dot = kit::readableOn(radioStateColor(state), theme.bar(), kit::largeContrast);
            if (kit::contrastRatio(dot, theme.bar()) < kit::largeContrast)
                failures.append(QString("%1: dot %2 on the rail").arg(appThemeName(choice), dot.name()));
            const QColor card =
                kit::readableOn(radioStateColor(state), theme.surfaceContainerLow(), kit::largeContrast);
            if (kit::contrastRatio(card, theme.surfaceContainerLow()) < kit::largeContrast)
                failures.append(QString("%1: dot %2 on a card").arg(appThemeName(choice), card.name()));
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    // A colour that reads already is kept as it is.
    EXPECT_EQ(kit::readableOn(QColor("#34c759"), QColor("#101418"), kit::textContrast), QColor("#34c759"));
    EXPECT_NE(kit::readableOn(QColor("#34c759"), QColor("#f4fbf8"), kit::textContrast), QColor("#34c759"));
}
