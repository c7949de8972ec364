// The typed application settings: each rule reads back what it writes in the stored format,
// a write by anyone reaches the property's own signal, and unreadable stored text falls back to
// the default without touching other settings.
#include "store/app_settings.h"
#include "store/live_fixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QVariant>

#include <functional>
#include <memory>

namespace {

class AppSettingsTest : public LiveFixture {
protected:
    void SetUp() override {
        LiveFixture::SetUp();
        live = std::make_unique<LiveSettings>(*sources);
        settings = std::make_unique<AppSettings>(*live, [this](const QString& key, const QString& text) {
            return sources->database().setSetting(key, text);
        });
        ASSERT_TRUE(waitFor([&] { return settings->ready(); }));
    }
    void TearDown() override {
        settings.reset();
        live.reset();
        LiveFixture::TearDown();
    }
    // Another writer: straight into the settings table.
    void storeText(const QString& key, const QString& text) {
        setSetting(key, text);
        ASSERT_TRUE(waitFor([&] { return live->value(key) == text; }));
    }

    std::unique_ptr<LiveSettings> live;
    std::unique_ptr<AppSettings> settings;
};

}  // namespace

TEST_F(AppSettingsTest, DefaultsWhileNothingIsStored) {
    EXPECT_TRUE(settings->notifyDirect());
    EXPECT_FALSE(settings->mapRotate());
    EXPECT_EQ(settings->appTheme(), "system");
    EXPECT_EQ(settings->appMentionColor(), "green");
    EXPECT_EQ(settings->positionIntervalMin(), 15);
    EXPECT_EQ(settings->nodesAreaRadiusKm(), 100.0);
    EXPECT_EQ(settings->chatGlyphZipLevel(), 0);
    EXPECT_TRUE(settings->chatHiddenChannels().isEmpty());
    EXPECT_EQ(settings->mirrorAddress(), "");
}

TEST_F(AppSettingsTest, EachRuleWritesItsStoredTextAndReadsItBack) {
    // Through the property system, as a page writes: property, value, key and text as stored.
    struct Case {
        const char* property;
        QVariant value;
        const char* key;
        const char* stored;
    };
    const Case cases[] = {
        {"notifyDirect", false, "notify.direct", "false"},
        {"mapRotate", true, "map.rotate", "true"},
        {"appTheme", QString("dark"), "app.theme", "dark"},
        {"chatGlyphZipLevel", 3, "chat.glyphZipLevel", "3"},
        {"positionIntervalMin", 30, "position.intervalMin", "30"},
        {"nodesAreaRadiusKm", 250.0, "nodes.area.radiusKm", "250"},
        {"nodesAreaRadiusKm", 12.5, "nodes.area.radiusKm", "12.5"},
        {"chatHiddenChannels", QStringList{"LongFast", "Мой \"канал\""}, "chat.hiddenChannels",
         R"(["LongFast","Мой \"канал\""])"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(settings->setProperty(c.property, c.value)) << c.property;
        EXPECT_TRUE(waitFor([&] { return live->value(c.key) == QString::fromUtf8(c.stored); }))
            << c.key << " holds " << live->value(c.key).value_or("<none>").toStdString();
        EXPECT_EQ(settings->property(c.property), c.value) << c.property;
    }
}

TEST_F(AppSettingsTest, AWriteByAnotherWriterReachesOnlyItsPropertysSignal) {
    QSignalSpy direct(settings.get(), &AppSettings::notifyDirectChanged);
    QSignalSpy rotate(settings.get(), &AppSettings::mapRotateChanged);
    QSignalSpy interval(settings.get(), &AppSettings::positionIntervalMinChanged);
    const int directIndex = settings->metaObject()->indexOfProperty("notifyDirect");
    ASSERT_GE(directIndex, 0);
    EXPECT_EQ(settings->metaObject()->property(directIndex).notifySignal().name(), "notifyDirectChanged");

    storeText("notify.direct", "false");
    ASSERT_TRUE(waitFor([&] { return direct.count() > 0; }));
    EXPECT_FALSE(settings->notifyDirect());
    storeText("position.intervalMin", "60");
    ASSERT_TRUE(waitFor([&] { return interval.count() > 0; }));
    EXPECT_EQ(settings->positionIntervalMin(), 60);
    EXPECT_EQ(direct.count(), 1);
    EXPECT_EQ(rotate.count(), 0);
}

TEST_F(AppSettingsTest, UnreadableTextFallsBackToTheDefaultAndKeepsTheRest) {
    storeText("app.theme", "dark");
    storeText("nodes.area.center", "59.94, 30.31");
    struct Case {
        const char* key;
        const char* text;
        std::function<QVariant()> read;
        QVariant expected;
    };
    const Case cases[] = {
        {"notify.direct", "maybe", [&] { return QVariant(settings->notifyDirect()); }, true},
        {"map.rotate", "yes", [&] { return QVariant(settings->mapRotate()); }, false},
        {"position.intervalMin", "0", [&] { return QVariant(settings->positionIntervalMin()); }, 15},
        {"position.intervalMin", "ten", [&] { return QVariant(settings->positionIntervalMin()); }, 15},
        {"chat.glyphZipLevel", "2x", [&] { return QVariant(settings->chatGlyphZipLevel()); }, 0},
        {"nodes.area.radiusKm", "-3", [&] { return QVariant(settings->nodesAreaRadiusKm()); }, 100.0},
        {"nodes.area.radiusKm", "1e999", [&] { return QVariant(settings->nodesAreaRadiusKm()); }, 100.0},
        {"nodes.area.radiusKm", "0", [&] { return QVariant(settings->nodesAreaRadiusKm()); }, 100.0},
        {"chat.hiddenChannels", "[\"a\"", [&] { return QVariant(settings->chatHiddenChannels()); }, QStringList{}},
        {"chat.hiddenChannels", "{\"a\": 1}", [&] { return QVariant(settings->chatHiddenChannels()); }, QStringList{}},
    };
    for (const Case& c : cases) {
        storeText(c.key, c.text);
        EXPECT_EQ(c.read(), c.expected) << c.key << " = " << c.text;
        EXPECT_EQ(live->value(c.key), QString::fromUtf8(c.text)) << "the stored text is left as it is";
    }
    EXPECT_EQ(settings->appTheme(), "dark");
    EXPECT_EQ(settings->nodesAreaCenter(), "59.94, 30.31");
}
