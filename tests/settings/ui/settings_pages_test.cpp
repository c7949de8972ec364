// The application settings, message filter, area picker, about card, update banner and hardware
// identifiers controllers over a provider container.
#include "settings/ui/about_model.h"
#include "settings/ui/app_settings_model.h"
#include "settings/ui/area_picker_model.h"
#include "settings/ui/hardware_ids_model.h"
#include "settings/ui/message_filter_model.h"
#include "settings/ui/settings_search_model.h"
#include "settings/ui/update_banner_model.h"
#include "settings_fixture.h"
#include "store/app_settings.h"

#include "chat/chat_providers.h"
#include "chat/message_filter.h"
#include "core/radio/radio_session.h"
#include "core/transport/endpoint.h"
#include "core/transport/radio_target.h"
#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_server.h"
#include "map/tile_cache.h"
#include "settings/release_source.h"
#include "settings/update_badge.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaProperty>
#include <QPromise>
#include <QSignalSpy>
#include <QThreadPool>

namespace {

// A release repository that answers what the test says.
class ScriptedReleases : public ReleaseSource {
public:
    // The answer is finished before the future is returned, and the fields are read at the moment
    // of asking. A test can therefore change them between two checks, and the next check sees the
    // new values.
    QFuture<std::optional<AppRelease>> fetchLatestRelease() override {
        ++asked;
        QPromise<std::optional<AppRelease>> promise;
        promise.start();
        // A set failure wins over a set release, so a test has to reset it before a release can be
        // found again. The exception's text is what the toast later shows as the reason.
        if (failure)
            promise.setException(std::make_exception_ptr(std::runtime_error(failure->toStdString())));
        else
            promise.addResult(latest);
        // A promise destroyed without finish() would cancel its future, and the asker would get
        // neither a release nor the scripted failure.
        promise.finish();
        return promise.future();
    }
    // Unset means that no release was found; the manual check then reports that the latest version
    // is installed.
    std::optional<AppRelease> latest;
    std::optional<QString> failure;
    int asked = 0;
};

class SettingsPagesTest : public SettingsFixture {};

// A setting's key with the text expected under it once the write has landed.
struct Written {
    QString key;
    QString value;
    bool operator==(const Written&) const = default;
};

}  // namespace

TEST_F(SettingsPagesTest, ApplicationPageShowsTheDefaultsOfAnEmptySettingsTable) {
    // The hooks are left empty, so the page has nothing to measure the tile cache with; the size
    // in the cache row below stays "…" and clearing stays off.
    AppSettingsModel page(providers.get(), {}, nullptr);
    EXPECT_EQ(page.theme(), "system");
    EXPECT_EQ(page.themeIndex(), 0);
    EXPECT_EQ(page.accent(), "teal");
    EXPECT_EQ(page.mentionColor(), "green");
    AppSettings* settings = page.settings();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->appCloseToTray());
    EXPECT_TRUE(settings->notifyDirect() && settings->notifyReply() && settings->notifyReaction() &&
                settings->notifyMention() && settings->notifyTraceroute());
    EXPECT_TRUE(settings->chatShowImages());
    EXPECT_FALSE(settings->messagesShowIgnored());
    EXPECT_FALSE(settings->mapRotate());
    EXPECT_FALSE(settings->nodesAreaEnabled());
    EXPECT_EQ(page.radiusText(), "100");
    // With no centre stored, the row says that the filter does not work instead of showing made-up
    // coordinates.
    EXPECT_EQ(page.centreText(), "не задан — фильтр не работает");
    EXPECT_FALSE(settings->positionShare());
    EXPECT_EQ(page.intervalMin(), 15);
    EXPECT_EQ(page.mentionSubtitle(), "Короткое имя своей ноды в тексте канала");
    EXPECT_EQ(page.cacheSubtitle(), "Просмотренные тайлы, работают без сети. Занято … из 300,0 МБ.");
    EXPECT_FALSE(page.canClearCache());
}

// Each row stores a text under a key and reads the property the page binds to; a row whose shown
// value changes must announce it through the property's change signal, or a page left open (the
// settings page beneath the area picker) keeps showing the old value.
TEST_F(SettingsPagesTest, ApplicationPageReadsBackWhatIsStoredAndAnnouncesIt) {
    AppSettingsModel page(providers.get(), {}, nullptr);
    AppSettings* settings = page.settings();
    ASSERT_NE(settings, nullptr);
    struct Case {
        const char* key;
        const char* value;
        QObject* holder;
        const char* property;
        const char* expected;
    };
    // The rows run in order on one page and what they store adds up. Unknown names fall back to
    // the default: "magenta" reads as teal, "nope" as green. Only the exact text "true" turns a
    // switch on, so "yes" reads as false. The radius 12.6 is shown rounded as 13, and the centre
    // with five decimals.
    const Case cases[] = {
        {"app.accent", "magenta", &page, "accent", "teal"},
        {"app.accent", "pink", &page, "accent", "pink"},
        {"app.mentionColor", "nope", &page, "mentionColor", "green"},
        {"app.mentionColor", "off", &page, "mentionColor", "off"},
        {"app.theme", "black", &page, "themeIndex", "3"},
        {"app.theme", "dark", &page, "theme", "dark"},
        {"nodes.area.radiusKm", "12.6", &page, "radiusText", "13"},
        {"nodes.area.center", "59.94, 30.31", &page, "centreText", "59.94000, 30.31000"},
        {"position.intervalMin", "10", &page, "intervalMin", "10"},
        {"app.closeToTray", "false", settings, "appCloseToTray", "false"},
        {"messages.showIgnored", "yes", settings, "messagesShowIgnored", "false"},
        {"messages.showIgnored", "true", settings, "messagesShowIgnored", "true"},
        {"map.rotate", "true", settings, "mapRotate", "true"},
        {"notify.direct", "false", settings, "notifyDirect", "false"},
        {"notify.reply", "false", settings, "notifyReply", "false"},
        {"notify.reaction", "false", settings, "notifyReaction", "false"},
        {"notify.mention", "false", settings, "notifyMention", "false"},
        {"notify.traceroute", "false", settings, "notifyTraceroute", "false"},
        {"chat.showImages", "false", settings, "chatShowImages", "false"},
        {"nodes.area.enabled", "true", settings, "nodesAreaEnabled", "true"},
        {"position.share", "true", settings, "positionShare", "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        // The property is looked up by name, so one loop serves the page and the settings object
        // alike; the row's holder says which of them is asked.
        const QMetaObject* meta = c.holder->metaObject();
        const QMetaProperty property = meta->property(meta->indexOfProperty(c.property));
        ASSERT_TRUE(property.isValid() && property.hasNotifySignal()) << c.property;
        // Read before the write, because it decides whether a signal is due. "magenta" leaves the
        // accent at teal, so none is demanded; "pink" changes it, so one is.
        const QString before = property.read(c.holder).toString();
        // The spy has to exist before the write, as the signal may fire while store() is still
        // waiting.
        QSignalSpy announced(c.holder, property.notifySignal());
        store(c.key, c.value);
        // No wait is needed here: store() came back only after the live settings held the text,
        // and the getter has to show it at once.
        EXPECT_EQ(property.read(c.holder).toString(), QString::fromUtf8(c.expected)) << c.property;
        if (before != QString::fromUtf8(c.expected)) {
            // The signal, unlike the value, may come a little later, so it is waited for.
            EXPECT_TRUE(waitUntil([&] { return !announced.isEmpty(); })) << c.property << " changed without its signal";
        }
    }
    EXPECT_FALSE(AppSettingsModel::intervals().contains(page.intervalMin())) << "10 minutes selects no chip";
}

TEST_F(SettingsPagesTest, ApplicationPageWritesAndAsksForPermissionOnlyWhenTurnedOn) {
    int permissions = 0;
    AppSettingsModel::Hooks hooks;
    // The hook only counts, so the test sees how often permission was asked for without a real
    // prompt.
    hooks.requestPermission = [&] { ++permissions; };
    AppSettingsModel page(providers.get(), hooks, nullptr);
    AppSettings* settings = page.settings();
    ASSERT_NE(settings, nullptr);

    // Turning a switch off must not ask. These calls only report the switch; the setting itself is
    // written through the settings object further down.
    page.notificationSwitched(false);
    EXPECT_EQ(permissions, 0);
    page.notificationSwitched(true);
    page.notificationSwitched(true);
    EXPECT_EQ(permissions, 2) << "every switch turned on asks again";

    // The switches write through the settings' properties, in the stored format.
    settings->setNotifyTraceroute(false);
    settings->setMapRotate(true);
    // The radius: only whole numbers above 0.
    for (const char* refused : {"", "0", "-5", "abc", "1.5"}) EXPECT_FALSE(page.submitRadius(refused)) << refused;
    // Blanks around the number are accepted and dropped: the table is expected to hold "250". The
    // return value tells whether the text was taken.
    EXPECT_TRUE(page.submitRadius(" 250 "));
    page.setTheme(2);
    // Index 7 comes after a valid 2 so that a wrong write would show: the theme must still be
    // "dark" at the end.
    page.setTheme(7);
    page.setMentionColor("off");
    page.setInterval(30);
    // All writes are sent off before the first one is checked, and each is then awaited by its own
    // key, so the order in which they land does not matter.
    const QList<Written> expected{{"notify.traceroute", "false"}, {"map.rotate", "true"},
                                  {"nodes.area.radiusKm", "250"}, {"app.theme", "dark"},
                                  {"app.mentionColor", "off"},    {"position.intervalMin", "30"}};
    for (const Written& w : expected)
        EXPECT_TRUE(waitUntil([&] { return setting(w.key) == w.value; }))
            << w.key.toStdString() << " holds " << setting(w.key).value_or("<none>").toStdString();
    EXPECT_EQ(page.themeIndex(), 2) << "a theme index out of range writes nothing";
    EXPECT_EQ(page.radiusText(), "250");
    EXPECT_EQ(page.intervalMin(), 30);
}

TEST_F(SettingsPagesTest, TileCacheRowMeasuresAndClears) {
    const QString cache = path("cache/tiles");
    ASSERT_TRUE(QDir().mkpath(cache + "/common/7"));
    QFile tile(cache + "/common/7/1.png");
    ASSERT_TRUE(tile.open(QIODevice::WriteOnly));
    // The 3000 bytes appear further down as "3 КБ", so the two have to change together.
    tile.write(QByteArray(3000, 'x'));
    // Closed before anything is measured, since bytes still in the file's buffer would be missing
    // from its size on disk.
    tile.close();
    AppSettingsModel::Hooks hooks;
    hooks.measureCache = [&] { return tileCacheSize(cache); };
    // The removal runs elsewhere and ends when the test says so.
    QPromise<void> clearing;
    // The promise is started but left unfinished, so for the page the removal goes on until the
    // test calls finish().
    hooks.clearCache = [&] {
        clearing.start();
        return clearing.future();
    };
    AppSettingsModel page(providers.get(), hooks, nullptr);
    page.measureCache();
    // The size arrives later than the call; clearing becomes possible once there is something to
    // clear.
    ASSERT_TRUE(waitUntil([&] { return page.canClearCache(); }));
    EXPECT_EQ(page.cacheSubtitle(), "Просмотренные тайлы, работают без сети. Занято 3 КБ из 300,0 МБ.");
    page.clearCache();
    // Measured only after the folder is gone, not while it is being removed: whatever ran
    // meanwhile has ended before the removal does.
    QThreadPool::globalInstance()->waitForDone();
    // Lets a result that came from the thread pool reach the page. A measurement made too early
    // would have read the folder while it was still full and be used up here, so without a second
    // one after the removal the size would never drop and the last wait would fail.
    drainEvents();
    EXPECT_TRUE(page.canClearCache());
    // The test removes the folder itself, in place of the hook. It has to be gone before finish(),
    // because the end of the removal is what makes the page measure again.
    QDir(cache).removeRecursively();
    clearing.finish();
    ASSERT_TRUE(waitUntil([&] { return !page.canClearCache(); }));
    // A folder that does not exist measures as 0 КБ; it is not an error.
    EXPECT_EQ(page.cacheSubtitle(), "Просмотренные тайлы, работают без сети. Занято 0 КБ из 300,0 МБ.");
    // Measuring must not create the folder again either.
    EXPECT_FALSE(QDir(cache).exists());
}

TEST_F(SettingsPagesTest, MessageFilterAddsRefusesAndRemoves) {
    MessageFilterModel page;  // nothing installed: shows an empty filter
    EXPECT_FALSE(page.enabled());
    EXPECT_TRUE(page.words().isEmpty());

    ChatSettings* settings = providers->chatProviders().settings();
    // The filter reads and writes through the container's settings objects, so what it adds can be
    // checked in the settings table by key.
    MessageFilterModel filter(settings, &providers->appSettings(), nullptr);
    QSignalSpy toasts(&filter, &MessageFilterModel::toast);

    // The result tells the field whether to clear: true when the text was dealt with, false when
    // it should stay for the user to correct.
    EXPECT_FALSE(filter.add("   ")) << "blank: nothing";
    EXPECT_TRUE(filter.add("  спам "));
    ASSERT_TRUE(waitUntil([&] { return filter.words() == QStringList{"спам"}; }));
    // The list is stored as one JSON array, with the word already trimmed.
    ASSERT_TRUE(waitUntil([&] { return setting("messages.filter.words") == R"(["спам"])"; }));
    // Duplicates are found without regard to case. Nothing is added, which the count of two words
    // after the next add() confirms.
    EXPECT_TRUE(filter.add("СПАМ")) << "a word there already clears the field";
    // After the prefix "regex:" the rest is a pattern. It is listed exactly as typed, prefix
    // included.
    EXPECT_TRUE(filter.add("regex:бот\\d+"));
    ASSERT_TRUE(waitUntil([&] { return filter.words().size() == 2; }));
    EXPECT_EQ(filter.words(), (QStringList{"спам", "regex:бот\\d+"}));
    // No toast up to here, neither for the blank nor for the duplicate, so those seen below come
    // from the invalid patterns.
    EXPECT_TRUE(toasts.isEmpty());

    // An unclosed group, an empty pattern and an unclosed character class. The empty one would
    // compile and match every text, so it is refused by a rule of its own and not by the regex
    // engine.
    for (const char* invalid : {"regex:(", "regex:", "regex:[a-"}) {
        EXPECT_FALSE(filter.add(invalid)) << invalid;
        // Checked first because takeLast() needs a non-empty list. Taking the toast out also makes
        // each round prove its own.
        ASSERT_FALSE(toasts.isEmpty());
        EXPECT_EQ(toasts.takeLast().at(0).toString(), "Неверное регулярное выражение");
    }

    // Off: the words stay.
    filter.setEnabled(true);
    // The filter has to be seen on before it is turned off; otherwise the second wait would pass
    // on the initial state.
    ASSERT_TRUE(waitUntil([&] { return filter.enabled(); }));
    filter.setEnabled(false);
    ASSERT_TRUE(waitUntil([&] { return !filter.enabled(); }));
    EXPECT_EQ(filter.words().size(), 2);

    // Removal goes by the listed text and leaves the other entry as it is.
    filter.remove("спам");
    ASSERT_TRUE(waitUntil([&] { return filter.words() == QStringList{"regex:бот\\d+"}; }));
}

// Every value the settings pages bind tells its change: a write through the page's controller
// (or the search typed into it) reaches the property through its change signal, not only its getter.
TEST_F(SettingsPagesTest, TheControllersTellEveryChangeOfWhatThePagesShow) {
    AppSettingsModel app(providers.get(), {}, nullptr);
    MessageFilterModel filter(providers->chatProviders().settings(), &providers->appSettings(), nullptr);
    AboutModel about(providers.get(), nullptr);
    // Made before any row runs, so the picker has to pick up the radius that a later row stores
    // through the other page.
    AreaPickerModel picker(providers.get(), nullptr);
    SettingsSearchModel search;
    // The action is a function because the rows work on different controllers; its captures refer
    // to the objects above, which outlive the loop.
    struct Case {
        QObject* object;
        const char* property;
        std::function<void()> act;
        QVariant expected;
    };
    // The rows depend on their order. The radius of 250 submitted on the application page is what
    // the picker's card shows later as "радиус 250 км". The theme goes to index 3 before it
    // becomes light, and the latitude leaves 45.12 for 10. The last query is blanks only and must
    // be kept as typed.
    const Case cases[] = {
        {&app, "themeIndex", [&] { app.setTheme(3); }, 3},
        {&app, "theme", [&] { app.setTheme(1); }, QStringLiteral("light")},
        {&app, "accent", [&] { app.setAccent(QStringLiteral("blue")); }, QStringLiteral("blue")},
        {&app, "mentionColor", [&] { app.setMentionColor(QStringLiteral("off")); }, QStringLiteral("off")},
        {&app, "radiusText", [&] { app.submitRadius(QStringLiteral("250")); }, QStringLiteral("250")},
        {&app, "intervalMin", [&] { app.setInterval(30); }, 30},
        {&filter, "enabled", [&] { filter.setEnabled(true); }, true},
        {&filter, "words", [&] { filter.add(QStringLiteral("спам")); }, QStringList{QStringLiteral("спам")}},
        {&about, "autoCheck", [&] { about.setAutoCheck(false); }, false},
        {&picker, "cardText", [&] { picker.setCentre(45.123456, 7.5); },
         QStringLiteral("45.12346, 7.50000 · радиус 250 км")},
        {&picker, "latitude", [&] { picker.setCentre(10, 20); }, 10.0},
        {&search, "searching", [&] { search.setQuery(QStringLiteral("lora")); }, true},
        {&search, "query", [&] { search.setQuery(QStringLiteral("  ")); }, QStringLiteral("  ")},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(tellsChange(*c.object, c.property, c.act, c.expected))
            << c.object->metaObject()->className() << "." << c.property << " changed without telling";
}

TEST(MessageFilterPatterns, CatastrophicPatternIsBoundedOnALongMessage) {
    // Nested repetition over 200 characters that almost match: the engine's match limit ends the
    // attempt instead of trying every split.
    const MessageFilter filter(true, {"regex:(a+)+$"});
    // The pattern must have been accepted: a filter that had dropped it would also hide nothing,
    // and the test would pass without trying a match.
    ASSERT_EQ(filter.patterns().size(), 1);
    // Three letters can be split among the nested groups in 4 ways, 200 in 2 to the power of 199.
    // The "!" makes the end of the text fail after each split, so an unlimited search would go
    // through them all.
    const QString message = QString(200, 'a') + QLatin1Char('!');
    QElapsedTimer timer;
    timer.start();
    // False is also the right answer, not only the result of giving up: the message does not end
    // in "a". It stays visible.
    EXPECT_FALSE(filter.hides(message));
    const qint64 ms = timer.elapsed();
    std::printf("catastrophic pattern over 201 characters: %lld ms\n", static_cast<long long>(ms));
    EXPECT_LT(ms, 5000) << "bounded, not exponential";
}

// The centre comes from the first source that gives one: the stored text, then the point passed
// with it, then the fixed fallback. A text that can't be parsed counts as missing, so "bad" leads
// to 1, 2.
TEST(AreaPicker, StartingCentreAndCardText) {
    EXPECT_EQ(AreaPickerModel::initialCentre(QString("55.75, 37.6"), GeoPoint{1, 2}), (GeoPoint{55.75, 37.6}));
    EXPECT_EQ(AreaPickerModel::initialCentre(QString("bad"), GeoPoint{1, 2}), (GeoPoint{1, 2}));
    EXPECT_EQ(AreaPickerModel::initialCentre(std::nullopt, std::nullopt), AreaPickerModel::fallbackCentre);

    struct Case {
        std::optional<QString> radius;
        const char* card;
    };
    // From 150 km the radius is shown without decimals, 12 gets one, and 0.5 turns into 500 m.
    // Zero is no valid radius and gives the default of 100 km, just as a missing text does.
    const Case cases[] = {
        {std::nullopt, "59.94000, 30.31000 · радиус 100 км"},   {QString("12"), "59.94000, 30.31000 · радиус 12,0 км"},
        {QString("150"), "59.94000, 30.31000 · радиус 150 км"}, {QString("0.5"), "59.94000, 30.31000 · радиус 500 м"},
        {QString("0"), "59.94000, 30.31000 · радиус 100 км"},
    };
    for (const Case& c : cases) {
        // No source for a stored centre is set, so every card starts from the same point and only
        // the radius differs.
        AreaPickerModel::Sources sources;
        // The radius as the settings read its stored text.
        sources.radiusKm = [&] {
            return settingrule::PositiveDecimal::read(c.radius, SettingDefaults::nodesAreaRadiusKm);
        };
        // Returns a future that is already finished and writes nothing; the loop only reads the
        // card's text.
        sources.saveCentre = [](const QString&) { return QtFuture::makeReadyFuture(); };
        AreaPickerModel picker(sources, nullptr);
        EXPECT_EQ(picker.cardText(), QString::fromUtf8(c.card));
    }
}

TEST_F(SettingsPagesTest, AreaPickerStoresTheLastCentreOnlyOnDone) {
    // A known centre is stored first, so that an unwanted write can be told from none.
    store("nodes.area.center", "10.00000, 20.00000");
    {
        // This picker lives in a scope of its own and is destroyed without accept(), which is what
        // leaving the page does.
        AreaPickerModel picker(providers.get(), nullptr);
        EXPECT_EQ(picker.latitude(), 10.0);
        picker.setCentre(45.123456, 7.5);
        // The card already follows the moved centre, rounded to five decimals: 45.123456 becomes
        // 45.12346. Only the stored value has to stay behind.
        EXPECT_EQ(picker.cardText(), "45.12346, 7.50000 · радиус 100 км");
    }  // left by the back arrow
    // A write that was wrongly started gets the chance to land before the setting is read.
    drainEvents();
    EXPECT_EQ(setting("nodes.area.center"), "10.00000, 20.00000");

    AreaPickerModel picker(providers.get(), nullptr);
    QSignalSpy done(&picker, &AreaPickerModel::done);
    picker.setCentre(45.123456, 7.5);
    picker.accept();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    // The stored text has the same five decimals as the card, so the digits beyond them are lost
    // when the centre is saved.
    ASSERT_TRUE(waitUntil([&] { return setting("nodes.area.center") == "45.12346, 7.50000"; }));
}

TEST_F(SettingsPagesTest, ManualUpdateCheckAndTheBanner) {
    // The test keeps a share of the source, so it can change the answers while the container goes
    // on using it.
    auto releases = std::make_shared<ScriptedReleases>();
    ProviderContainer::Options options;
    options.releaseSource = releases;
    options.appVersion = "1.2.0";
    // SetUp has already built a container over the same folders. It is let go before the new one
    // is made, so that the two never have them open together.
    providers.reset();
    makeProviders(options);

    UpdateBannerModel banner(providers.get(), nullptr);
    AboutModel about(providers.get(), nullptr);
    QSignalSpy toasts(&about, &AboutModel::toast);
    EXPECT_EQ(about.version(), "1.2.0");
    EXPECT_FALSE(banner.shown());

    // The automatic check found nothing; the manual one neither.
    about.check();
    // Both conditions are awaited: the check has ended and its one toast has come.
    ASSERT_TRUE(waitUntil([&] { return !about.checking() && toasts.count() == 1; }));
    // Taking the toast out empties the spy, so the count of 1 awaited after the next check can
    // only be a new one.
    EXPECT_EQ(toasts.takeFirst().at(0).toString(), "Установлена последняя версия");

    // A failure.
    releases->failure = "сервер не ответил за 10 с";
    about.check();
    ASSERT_TRUE(waitUntil([&] { return !about.checking() && toasts.count() == 1; }));
    EXPECT_EQ(toasts.takeFirst().at(0).toString(), "Не удалось проверить: сервер не ответил за 10 с");
    // Needed before the next step, because a set failure is reported even when a release is set as
    // well.
    releases->failure.reset();

    // A newer release dismissed before: the manual check clears the dismissal, the banner returns.
    releases->latest = AppRelease{"1.3.0", QUrl("https://example.org/r/1.3.0"), ""};
    // The dismissed version is the very one on offer, so the banner can appear only if the manual
    // check removes this entry.
    store("update.dismissed", "1.3.0");
    about.check();
    ASSERT_TRUE(waitUntil([&] { return toasts.count() == 1; }));
    const QList<QVariant> offer = toasts.takeFirst();
    EXPECT_EQ(offer.at(0).toString(), "Доступна версия 1.3.0 — нажмите, чтобы скачать");
    // The toast carries the release's address as its third argument, which gives the tap something
    // to open.
    EXPECT_EQ(offer.at(2).toUrl(), QUrl("https://example.org/r/1.3.0"));
    ASSERT_TRUE(waitUntil([&] { return banner.shown(); }));
    EXPECT_EQ(banner.title(), "Вышла версия 1.3.0");
    EXPECT_FALSE(banner.hasNotes()) << "empty notes: no summary and no details";

    // Dismissing hides it; a later version brings it back.
    banner.dismiss();
    // Waited for, so that the banner seen next can't be a leftover of version 1.3.0.
    ASSERT_TRUE(waitUntil([&] { return !banner.shown(); }));
    // A dismissal holds for one version only, so 1.4.0 is shown although 1.3.0 was dismissed. The
    // notes have a paragraph, a heading and a list item, three rows in all; the blank line gives
    // none. The summary joins the first two and drops the heading's "## ".
    releases->latest = AppRelease{"1.4.0", QUrl("https://example.org/r/1.4.0"), "Исправления.\n\n## Чат\n- быстрее"};
    // Asks through the provider and not through the about page, so no manual check is there to
    // clear a dismissal. The banner has to return because of the newer version alone.
    providers->updateBadgeProvider().recheck();
    ASSERT_TRUE(waitUntil([&] { return banner.shown(); }));
    EXPECT_EQ(banner.version(), "1.4.0");
    EXPECT_TRUE(banner.hasNotes());
    EXPECT_EQ(banner.summary(), "Исправления.\nЧат");
    EXPECT_EQ(banner.notes()->rowCount(), 3);
}

TEST(ReleasePage, OnlyHttpsAddressesOpen) {
    EXPECT_FALSE(openReleasePage(QUrl("file:///etc/passwd")));
    EXPECT_FALSE(openReleasePage(QUrl("javascript:alert(1)")));
    // An empty address has no scheme at all and is refused like the wrong ones.
    EXPECT_FALSE(openReleasePage(QUrl()));
}

TEST_F(SettingsPagesTest, HardwareIdsFollowTheSessionUntilTheNodeArrives) {
    // The second number is the node's: the dialog shows it as "!1234abcd", in lower-case
    // hexadecimal after an exclamation mark.
    FakeRadio fake{3, 0x1234ABCD};
    FakeRadioServer server{fake};
    ASSERT_TRUE(server.listen());
    RadioSession& radio = providers->radioProvider();
    HardwareIdsModel dialog(&radio, nullptr);
    // Watches the model through the whole test and aborts when rows appear or vanish without the
    // proper signals. That matters here, as the list goes from 0 rows to 10 and back.
    QAbstractItemModelTester tester(&dialog, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_FALSE(dialog.known());
    EXPECT_EQ(dialog.rowCount(), 0);
    // Without a connection there is no text at all, which is not the same as an empty one.
    EXPECT_FALSE(HardwareIdsModel::connectionText(radio).has_value());

    radio.connectTo(Endpoint(EndpointKind::tcp, server.address(), "Тестовая").toTarget());
    // The connection alone is not enough: the rows come only when the radio has told its own node,
    // so known() is what to wait for.
    ASSERT_TRUE(waitUntil([&] { return dialog.known(); }));
    EXPECT_EQ(dialog.rowCount(), 10);
    EXPECT_EQ(dialog.data(dialog.index(0), HardwareIdsModel::LabelRole).toString(), "Подключение");
    EXPECT_TRUE(dialog.data(dialog.index(0), HardwareIdsModel::ValueRole).toString().startsWith("tcp · "));
    EXPECT_EQ(dialog.data(dialog.index(1), HardwareIdsModel::ValueRole).toString(), "!1234abcd");
    // The copied text puts the rows together as "label: value", starting with the connection as
    // the list does.
    EXPECT_TRUE(dialog.text().startsWith("Подключение: tcp · "));
    radio.disconnectRadio();
    // Disconnecting must empty the dialog while it is open, so that it never goes on showing the
    // identifiers of a radio that is gone.
    ASSERT_TRUE(waitUntil([&] { return !dialog.known(); }));
    EXPECT_EQ(dialog.rowCount(), 0);
    server.closeAll();
}
