/*
 * Runs a table of seven settings through a fresh FilterMenu each time and checks everything the
 * menu derives from them. The count and the two switches are the only input. By the expected
 * values, offHere outranks showFiltered: it hides the badge and the show entry whatever the count.
 * A count of zero leaves just the filtering entry.
 */
#include "chat/ui/filter_menu.h"

#include <gtest/gtest.h>

// The word filter's menu: which entries it offers, what they say, the badge and the icon.
TEST(FilterMenu, EntriesBadgeAndIconFollowTheCountAndBothSwitches) {
    struct Case {
        int count;
        bool showFiltered;
        bool offHere;
        bool badge;
        const char* showEntry;  // "" when not offered
        const char* hereEntry;
        bool crossedOut;
    };
    const Case cases[] = {
        {0, false, false, false, "", "Отключить фильтрацию", false},
        {1, false, false, true, "Показать 1 отфильтрованных", "Отключить фильтрацию", false},
        {2, false, false, true, "Показать 2 отфильтрованных", "Отключить фильтрацию", false},
        {2, true, false, false, "Скрыть 2 отфильтрованных", "Отключить фильтрацию", false},
        {2, false, true, false, "", "Включить фильтрацию", true},
        {2, true, true, false, "", "Включить фильтрацию", true},
        {0, true, false, false, "", "Отключить фильтрацию", false},
    };
    for (const Case& c : cases) {
        FilterMenu menu;
        menu.setCount(c.count);
        menu.setShowFiltered(c.showFiltered);
        menu.setOffHere(c.offHere);
        const std::string label =
            std::to_string(c.count) + (c.showFiltered ? " shown" : "") + (c.offHere ? " off" : "");
        EXPECT_EQ(menu.badgeShown(), c.badge) << label;
        EXPECT_EQ(menu.badgeText(), c.badge ? QString::number(c.count) : QString()) << label;
        // An empty expected text also stands for an entry that is not offered.
        EXPECT_EQ(menu.showEntryShown(), *c.showEntry != '\0') << label;
        EXPECT_EQ(menu.showEntryText(), QString::fromUtf8(c.showEntry)) << label;
        EXPECT_EQ(menu.hereEntryText(), QString::fromUtf8(c.hereEntry)) << label;
        // Read by name through the meta-object; an unknown name would read as false, so the rows
        // expecting true prove the property exists.
        EXPECT_EQ(menu.property("crossedOut").toBool(), c.crossedOut) << label;
    }
}
