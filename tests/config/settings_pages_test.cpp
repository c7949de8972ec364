// The one list of settings pages: every page once, each of its places (among the routes, in the
// settings index, among the sections) taken once, and every section complete.
#include "config/settings_pages.h"
#include "config/channel_edit.h"
#include "config/config_section_spec.h"
#include "config/device_capabilities.h"
#include "config/field_shape.h"
#include "config/pin_list_field_shape.h"
#include "config/text_field_shape.h"
#include "config/user_section.h"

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

// Every text field keeps the radio's byte limit of its value: a text one byte over it is cut back
// to it, and a text at it stays. The limits are written out, so that a changed limit fails here.
TEST(SettingsPages, EveryTextFieldIsCutAtItsByteLimit) {
    struct Case {
        const char* page;  // a section's route, or the user and channel editors
        const char* field;
        int limit;
        const char* firmware = "2.7.15";
    };
    const Case cases[] = {
        {"user", "longName", 39},
        {"user", "longName", 24, "2.8.0"},
        {"user", "shortName", 4},
        {"user", "statusMessage", 80},
        {"channel", "name", 11},
        {"channel", "key", 44},
        {"bluetooth", "fixedPin", 6},
        {"device", "tzdef", 63},
        {"network", "wifiSsid", 32},
        {"network", "wifiPsk", 63},
        {"network", "ntpServer", 32},
        {"network", "rsyslogServer", 32},
        {"network", "ip", 15},
        {"network", "gateway", 15},
        {"network", "subnet", 15},
        {"network", "dns", 15},
        {"security", "privateKey", 64},
        {"security", "adminKey0", 64},
        {"security", "adminKey1", 64},
        {"security", "adminKey2", 64},
        {"mqtt", "root", 31},
        {"mqtt", "address", 63},
        {"mqtt", "username", 63},
        {"mqtt", "password", 31},
        {"detection-sensor", "name", 19},
        {"remote-hardware", "availablePins", 14},  // each pin's name
    };
    // What the field keeps of a text: the text itself, or the name of a pin.
    const auto kept = [](const FieldShape& shape, const QString& text) -> QString {
        if (dynamic_cast<const PinListFieldShape*>(&shape))
            return shape.normalize(RemotePins{{RemotePin{4, text, 1}}}).toPins().pins.value(0).name;
        EXPECT_NE(dynamic_cast<const TextFieldShape*>(&shape), nullptr) << "not a text field";
        return shape.normalize(text).toText();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.field + " on " + c.firmware);
        const QString page = QString::fromUtf8(c.page);
        FieldShapes shapes;
        if (page == "user") {
            shapes = UserSection::fields(c.firmware, true);
        } else if (page == "channel") {
            shapes = ChannelEdit::fields();
        } else {
            const ConfigSectionSpec* section = configsections::byRoute(page);
            ASSERT_NE(section, nullptr);
            shapes = section->fields({.firmware = c.firmware, .hasEthernet = true, .hasWifi = true, .xeddsa = true});
        }
        const FieldShapePtr shape = findShape(shapes, QString::fromUtf8(c.field));
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(kept(*shape, QString(c.limit + 1, QLatin1Char('a'))), QString(c.limit, QLatin1Char('a')));
        EXPECT_EQ(kept(*shape, QString(c.limit, QLatin1Char('a'))), QString(c.limit, QLatin1Char('a')));
    }
}
