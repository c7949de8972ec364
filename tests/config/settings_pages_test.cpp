// The one list of settings pages: every page once, each of its places (among the routes, in the
// settings index, among the sections) taken once, and every section complete.
#include "config/settings_pages.h"
#include "config/config_section_spec.h"
#include "config/device_capabilities.h"
#include "config/field_shape.h"

#include <gtest/gtest.h>

#include <QSet>

TEST(SettingsPages, EveryPlaceTakenOnceAndEverySectionComplete) {
    const QList<SettingsPageEntry>& pages = settingspages::all();
    ASSERT_EQ(pages.size(), 32);
    QSet<QString> routes;
    QSet<int> routeAt, searchAt, listAt;
    int sections = 0;
    for (int i = 0; i < pages.size(); ++i) {
        const SettingsPageEntry& page = pages.at(i);
        SCOPED_TRACE(page.routeId.toStdString());
        EXPECT_FALSE(page.title.isEmpty());
        EXPECT_NE(page.glyph, 0);
        EXPECT_FALSE(page.screen.isEmpty());
        EXPECT_FALSE(routes.contains(page.routeId));
        EXPECT_FALSE(routeAt.contains(page.routeAt)) << "two pages at one place among the routes";
        EXPECT_FALSE(searchAt.contains(page.searchAt)) << "two pages at one place in the index";
        routes.insert(page.routeId);
        routeAt.insert(page.routeAt);
        searchAt.insert(page.searchAt);
        EXPECT_EQ(settingspages::byRoute(page.routeId), &page);
        // The rows of one card stand together, the cards in their order.
        if (i > 0) {
            EXPECT_LE(int(pages.at(i - 1).card), int(page.card));
        }
        if (!page.section) continue;
        ++sections;
        const ConfigSectionSpec& section = *page.section;
        EXPECT_EQ(page.screen, "ConfigSectionPage");
        EXPECT_EQ(section.routeId, page.routeId);
        EXPECT_FALSE(section.title.isEmpty());
        EXPECT_FALSE(section.prompt.isEmpty());
        EXPECT_TRUE(section.fields && section.read && section.save) << "a section page that cannot show or save";
        EXPECT_FALSE(listAt.contains(section.listAt)) << "two sections at one place";
        listAt.insert(section.listAt);
        EXPECT_EQ(configsections::byRoute(page.routeId)->key, section.key);
    }
    EXPECT_EQ(sections, 23);
    EXPECT_EQ(configsections::all().size(), 23);
    EXPECT_EQ(settingspages::byRoute("hardware-ids"), nullptr);
}

TEST(SettingsPages, OrdersOfRoutesAndIndexAreTheirOwn) {
    QStringList byRoute, bySearch;
    for (const SettingsPageEntry* page : settingspages::inRouteOrder()) byRoute.append(page->routeId);
    for (const SettingsPageEntry* page : settingspages::inSearchOrder()) bySearch.append(page->routeId);
    EXPECT_EQ(byRoute.mid(0, 4), (QStringList{"app", "user", "lora", "channels"}));
    EXPECT_EQ(byRoute.mid(28), (QStringList{"data", "mirror", "message-filter", "report"}));
    EXPECT_EQ(bySearch.mid(0, 5), (QStringList{"app", "data", "mirror", "message-filter", "lora"}));
    EXPECT_EQ(bySearch.last(), "report");
}

TEST(SettingsPages, SectionsByRouteAndByStoredName) {
    struct Case {
        const char* route;
        const char* key;
        bool module;
    };
    const Case cases[] = {
        {"lora", "lora", false},
        {"canned-messages", "cannedMessage", true},
        {"pax-counter", "paxcounter", true},
        {"external-notification", "externalNotification", true},
        {"display", "display", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        const ConfigSectionSpec* section = configsections::byKey(c.key, c.module);
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section, configsections::byRoute(c.route));
        EXPECT_EQ(configsections::byKey(c.key, !c.module), nullptr);
    }
    EXPECT_EQ(configsections::byKey("statusmessage", true), nullptr) << "a module without a settings page";
    // Saving the LoRa section downloads the node list again; no other section does.
    for (const ConfigSectionSpec& section : configsections::all())
        EXPECT_EQ(section.refreshesNodes, section.routeId == "lora") << section.routeId.toStdString();
}

// The fields' labels and help are their texts exactly as written: "Wi-Fi" with the hyphen of the
// keyboard, no look-alike character (the screens keep hyphenated words whole where they lay text
// out).
TEST(SettingsPages, FieldTextsAreWrittenWithTheirOwnHyphens) {
    DeviceCapabilities caps;
    caps.hasEthernet = true;
    caps.hasWifi = true;
    caps.xeddsa = true;
    int found = 0;
    for (const ConfigSectionSpec& section : configsections::all()) {
        for (const FieldShapePtr& shape : section.fields(caps)) {
            for (const QString& text : {shape->label(), shape->help().value_or(QString())}) {
                EXPECT_FALSE(text.contains(QChar(0x2011))) << text.toStdString();
                found += int(text.count(QStringLiteral("Wi-Fi")));
            }
        }
    }
    EXPECT_GE(found, 3);
}
