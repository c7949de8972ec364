// The typed application settings: each rule reads back what it writes in the stored format,
// a write by anyone reaches the property's own signal, unreadable stored text falls back to the
// default without touching other settings, and a failed write is reported once and loses nothing.
#include "store/app_settings.h"
#include "core/async/future_outcome.h"
#include "store/live_fixture.h"
#include "store/sql/sql_connection.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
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

// The settings of one node and of one chat: the mute flag is on only for the exact text "true",
// the note and the read markers are the stored texts, each kept under its own item's key.
TEST_F(AppSettingsTest, ItemSettingsReadTheirOwnKeys) {
    QSignalSpy muted(settings.get(), &AppSettings::nodeMutedChanged);
    QSignalSpy marks(settings.get(), &AppSettings::readMarksChanged);
    struct Case {
        const char* text;
        bool muted;
    };
    for (const Case& c : {Case{"true", true}, Case{"True", false}, Case{"1", false}, Case{"false", false}}) {
        storeText("node.mute.42", c.text);
        EXPECT_EQ(settings->nodeMuted(42), c.muted) << c.text;
        EXPECT_FALSE(settings->nodeMuted(43)) << c.text;
    }
    EXPECT_EQ(muted.last().at(0).toLongLong(), 42);
    storeText("node.note.42", "на крыше");
    EXPECT_EQ(settings->nodeNote(42), "на крыше");
    EXPECT_EQ(settings->nodeNote(4), "");
    storeText("dm.read.42", "2026-05-01T12:00:00.000");
    storeText("chat.read.LongFast", "2026-05-02T12:00:00.000");
    EXPECT_EQ(settings->directReadMark(42), "2026-05-01T12:00:00.000");
    EXPECT_EQ(settings->channelReadMark("LongFast"), "2026-05-02T12:00:00.000");
    EXPECT_EQ(settings->directReadMark(4), std::nullopt);
    EXPECT_EQ(marks.count(), 2);

    awaitResult(settings->saveNodeMuted(7, true));
    awaitResult(settings->saveNodeNote(7, "у реки"));
    awaitResult(settings->saveChannelReadMark("маяк", "2026-05-03T12:00:00.000"));
    EXPECT_EQ(awaitResult(app->getSetting("node.mute.7")), "true");
    EXPECT_EQ(awaitResult(app->getSetting("node.note.7")), "у реки");
    EXPECT_EQ(awaitResult(app->getSetting("chat.read.маяк")), "2026-05-03T12:00:00.000");
}

// A change made right after a write starts from the written value, before the settings have read
// it back: two quick read-and-write steps keep both changes; reading it back fires no more signals.
TEST_F(AppSettingsTest, AChangeRightAfterAWriteStartsFromIt) {
    QSignalSpy reactions(settings.get(), &AppSettings::chatRecentReactionsChanged);
    const QFuture<void> first = settings->saveChatRecentReactions(settings->chatRecentReactions() + QStringList{"👍"});
    EXPECT_EQ(settings->chatRecentReactions(), QStringList{"👍"});
    EXPECT_EQ(reactions.count(), 1) << "the written value is announced at once";
    const QFuture<void> second = settings->saveChatRecentReactions(settings->chatRecentReactions() + QStringList{"🔥"});
    awaitResult(first);
    awaitResult(second);
    ASSERT_TRUE(waitFor([&] { return live->value("chat.recentReactions") == R"(["👍","🔥"])"; }))
        << live->value("chat.recentReactions").value_or("<none>").toStdString();
    EXPECT_EQ(settings->chatRecentReactions(), (QStringList{"👍", "🔥"}));
    EXPECT_EQ(reactions.count(), 2);
    // Another writer after that is read as it is.
    storeText("chat.recentReactions", R"(["😂"])");
    EXPECT_EQ(settings->chatRecentReactions(), QStringList{"😂"});
}

// A write that fails is reported once with its key and the failure's text, its future fails, and
// the property reads the stored value again (its signal says so); the stored text is untouched.
TEST_F(AppSettingsTest, AFailedWriteIsReportedOnceAndTheStoredValueStays) {
    storeText("map.rotate", "true");
    AppSettings failing(*live, [](const QString&, const QString&) {
        return failedFuture(std::runtime_error("база только для чтения"));
    });
    QSignalSpy failed(&failing, &AppSettings::writeFailed);
    QSignalSpy rotate(&failing, &AppSettings::mapRotateChanged);
    QFuture<void> written = failing.saveMapRotate(false);
    ASSERT_TRUE(waitFor([&] { return failed.count() == 1; }));
    EXPECT_EQ(failed.first().at(0).toString(), "map.rotate");
    EXPECT_EQ(failed.first().at(1).toString(), "база только для чтения");
    EXPECT_EQ(failed.first().at(2).toString(), "база только для чтения");
    EXPECT_TRUE(written.isFinished());
    EXPECT_TRUE(failureOf(written));
    EXPECT_TRUE(failing.mapRotate());
    EXPECT_EQ(rotate.count(), 2) << "once for the value written, once for the stored one again";
    QCoreApplication::processEvents();
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(live->value("map.rotate"), "true");

    // A writer that throws is reported the same way.
    AppSettings throwing(*live,
                         [](const QString&, const QString&) -> QFuture<void> { throw std::runtime_error("нет базы"); });
    QSignalSpy thrown(&throwing, &AppSettings::writeFailed);
    EXPECT_TRUE(failureOf(throwing.saveNodeNote(1, "x")));
    ASSERT_EQ(thrown.count(), 1);
    EXPECT_EQ(thrown.first().at(0).toString(), "node.note.1");
    EXPECT_EQ(thrown.first().at(1).toString(), "нет базы");
}

// Waiting for the settings: done at once when they have been read, done when the first reading
// arrives, failed with the reading's failure when they cannot be read.
TEST_F(AppSettingsTest, LoadedWaitsForTheFirstReading) {
    awaitResult(settings->loaded());
    LiveSettings second(*sources);
    AppSettings later(second, {});
    EXPECT_FALSE(later.ready());
    const QFuture<void> loaded = later.loaded();
    awaitResult(loaded);
    EXPECT_TRUE(later.ready());

    app->runSync([](SqlConnection& c) {
        c.exec(QStringLiteral("ALTER TABLE app_settings RENAME TO app_settings_away"));
        c.notifyTablesChanged({QStringLiteral("app_settings")});
    });
    LiveSettings broken(*sources);
    AppSettings unread(broken, {});
    const QFuture<void> never = unread.loaded();
    ASSERT_TRUE(waitFor([&] { return never.isFinished(); }));
    const std::exception_ptr failure = failureOf(never);
    ASSERT_TRUE(failure);
    // The user's sentence, and the database's own words for the journal.
    EXPECT_EQ(failureMessage(failure), "Ошибка базы данных.");
    EXPECT_TRUE(failureDetail(failure).contains("app_settings")) << failureDetail(failure).toStdString();
    EXPECT_EQ(broken.error(), failureMessage(failure));
    EXPECT_EQ(broken.errorDetail(), failureDetail(failure));
    EXPECT_FALSE(unread.ready());
    EXPECT_TRUE(unread.mapCluster()) << "the defaults hold";
}
