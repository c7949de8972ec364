// Every colour pair the kit draws text or icons with is readable in the light, dark and black
// themes, for every accent the user can choose: 4.5:1 for text, 3:1 for large text, icons and the
// outlines of controls.
#include "settings/appearance.h"
#include "shell/kit.h"
#include "shell/theme.h"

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
        // A message that mentions the user: its text, its author and its time.
        list.push_back({"onSurface on mentionBubble", role(&Theme::onSurface), role(&Theme::mentionBubble), text});
        list.push_back({"primary on mentionBubble", role(&Theme::primary), role(&Theme::mentionBubble), text});
        list.push_back(
            {"onSurfaceVariant on mentionBubble", role(&Theme::onSurfaceVariant), role(&Theme::mentionBubble), text});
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
