// The settings screens under X with the kit and nothing above it, used as a user would: the
// search finds the LoRa page first and a field's result asks to open its page, "ещё" finds what
// "еще" finds, "Очистить" brings the tree back, the mirror is checked and turned on against the
// fake mirror, a filter word is added, and the map cache is cleared; the about card's update check
// keeps its row while it runs.
#include "app/provider_container.h"
#include "config/settings_pages.h"
#include "config/ui/config_context.h"
#include "fake/fake_mirror.h"
#include "map/tile_service.h"
#include "settings/release_source.h"
#include "settings/setting_values.h"
#include "settings/ui/settings_context.h"
#include "store/app_database.h"
#include "store/app_settings.h"
#include "store/live_settings.h"
#include "support/feature_window.h"
#include "support/memory_secret_store.h"
#include "support/quick_items.h"
#include "support/test_home.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QPointer>
#include <QPromise>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>

void qml_register_types_TarvoltMesh_Settings();
void qml_register_types_TarvoltMesh_Config();
void qml_register_types_TarvoltMesh_Map();

namespace {

using namespace screens;

const QString settingsModule = QStringLiteral("TarvoltMesh.Settings");
const QString configModule = QStringLiteral("TarvoltMesh.Config");

// Clicks into a field and types the text key by key (any script).
void typeInto(QQuickWindow& window, QQuickItem* field, const QString& text) {
    bringIntoView(field);
    ASSERT_TRUE(waitForFrames(window));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(field));
    // A page still sliding in moves the field under the click: focus it as Tab would.
    if (!waitWithin([&] { return field->hasActiveFocus(); }, std::chrono::milliseconds(2000)))
        field->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitFor([&] { return field->hasActiveFocus(); }, 10));
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&window, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&window, &release);
    }
}

void clearField(QQuickWindow& window, QQuickItem* field) {
    QMetaObject::invokeMethod(field, "selectAll");
    QTest::keyClick(&window, Qt::Key_Backspace);
}

void click(QQuickWindow& window, QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(clickAtRest(window, item)) << item->objectName().toStdString() << " never came to rest";
}

// The page opened at the address over the pages open, once its controller (of that object name)
// is there.
QQuickItem* openPage(FeatureWindow& screen, const QString& address, const QString& module, const QString& type,
                     const QString& model) {
    QQuickItem* page = screen.openAt(address, module, type);
    EXPECT_NE(page, nullptr) << address.toStdString() << ": " << screen.errors().toStdString();
    if (!page) return nullptr;
    EXPECT_TRUE(waitFor([&] { return page->findChild<QObject*>(model) != nullptr; })) << address.toStdString();
    return page;
}

// A release repository whose answers wait until the test gives them.
class HeldReleases : public ReleaseSource {
public:
    QFuture<std::optional<AppRelease>> fetchLatestRelease() override {
        auto promise = std::make_shared<QPromise<std::optional<AppRelease>>>();
        promise->start();
        pending.append(promise);
        return promise->future();
    }
    void answer(const std::optional<AppRelease>& release) {
        for (const auto& promise : std::exchange(pending, {})) {
            promise->addResult(release);
            promise->finish();
        }
    }
    QList<std::shared_ptr<QPromise<std::optional<AppRelease>>>> pending;
};

// The application's values as the shell hands them to these screens: a provider container over
// a temporary home (its update check off) with the settings' and the radio settings' contexts
// over it; the settings', the radio settings' and the map's QML modules.
class SettingsScreens : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "the screens draw on an X display: is Xvfb installed? (the GUI test main starts one)";
        useTemporaryHome();
        FeatureWindow::registerModule(qml_register_types_TarvoltMesh_Map);
        FeatureWindow::registerModule(qml_register_types_TarvoltMesh_Config);
        FeatureWindow::registerModule(qml_register_types_TarvoltMesh_Settings);
    }

    void TearDown() override {
        config.reset();
        settings.reset();
        providers.reset();
    }

    // The container, asking `releases` for a newer release (none: no check).
    void start(std::shared_ptr<ReleaseSource> releases = nullptr, const QString& appVersion = {}) {
        ProviderContainer::Options options;
        options.releaseSource = std::move(releases);
        if (!appVersion.isEmpty()) options.appVersion = appVersion;
        options.secretStore = std::make_shared<MemorySecretStore>();
        providers = std::make_unique<ProviderContainer>(std::move(options));
        const QFuture<void> prepared = providers->prepareNodeDb();
        ASSERT_TRUE(waitFor([&] { return prepared.isFinished(); }));
        settings = std::make_unique<SettingsContext>(*providers, nullptr, nullptr);
        config = std::make_unique<ConfigContext>(*providers, nullptr);
    }

    std::unique_ptr<ProviderContainer> providers;
    // The settings screens' context over the container, attached to each test's window.
    std::unique_ptr<SettingsContext> settings;
    // The radio settings screens' context over the container.
    std::unique_ptr<ConfigContext> config;
};

}  // namespace

TEST_F(SettingsScreens, SearchMirrorFilterAndMapCacheAsAUserWouldUseThem) {
    FakeMirror mirror;
    ASSERT_TRUE(mirror.listen());
    mirror.setJson("/api/nodes", R"({"nodes": [{"node_id": "!00000001"}, {"node_id": "!00000002"},
                                                {"node_id": "!00000003"}]})");
    mirror.setJson("/api/jammer-zones", R"({"zones": []})");

    ASSERT_NO_FATAL_FAILURE(start());
    FeatureWindow screen(QSize(1280, 1000));
    screen.attach(settings.get());
    QQuickWindow& window = screen.window();
    RecordingNavigation& navigation = screen.navigation();

    // --- The search: "lora" shows the LoRa page first; a field's result asks for its page. ---
    QQuickItem* page = openPage(screen, "/settings", settingsModule, "SettingsPage", "settingsModel");
    ASSERT_NE(page, nullptr);
    QQuickItem* search = findItem(page, "settingsSearch");
    ASSERT_NE(search, nullptr);
    EXPECT_FALSE(shown(page, "settingsTree").isEmpty());
    typeInto(window, search, "lora");
    ASSERT_TRUE(waitFor([&] { return !shown(page, "result_1").isEmpty(); }));
    EXPECT_TRUE(shown(page, "settingsTree").isEmpty()) << "results replace the tree";
    // The kit's search bar: the magnifier at its start and "Очистить" at its end.
    EXPECT_TRUE(QString(search->metaObject()->className()).startsWith("SearchField"))
        << search->metaObject()->className();
    QQuickItem* first = shown(page, "result_0").value(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->property("title").toString(), "LoRa");
    QQuickItem* field = shown(page, "result_1").value(0);
    click(window, field);
    ASSERT_TRUE(waitFor([&] { return !navigation.requests().isEmpty(); }));
    // In place of the settings, a page of its own under them.
    ASSERT_EQ(navigation.addresses(RecordingNavigation::Step::replace).size(), 1);
    const QString opened = navigation.addresses(RecordingNavigation::Step::replace).first();
    EXPECT_EQ(navigation.requests().size(), 1);
    EXPECT_TRUE(opened.startsWith("/settings/")) << opened.toStdString();
    EXPECT_NE(settingspages::byRoute(opened.mid(QStringLiteral("/settings/").size())), nullptr)
        << "no settings page at " << opened.toStdString();
    navigation.clear();

    // "ещё" and "еще" give the same rows (the settings page again, as it was left).
    clearField(window, search);
    QObject* model = page->findChild<QObject*>("settingsModel");
    ASSERT_NE(model, nullptr);
    auto* results = model->property("search").value<QAbstractItemModel*>();
    ASSERT_NE(results, nullptr);
    typeInto(window, search, "ещё");
    ASSERT_TRUE(waitFor([&] { return model->property("search").value<QObject*>()->property("query") == "ещё"; }));
    QStringList withYo;
    for (int i = 0; i < results->rowCount(); ++i) withYo.append(results->index(i, 0).data().toString());
    QQuickItem* clearButton = findItem(search, "clearSearch");
    ASSERT_NE(clearButton, nullptr);
    ASSERT_TRUE(waitFor([&] { return clearButton->isVisible(); }));
    EXPECT_EQ(clearButton->property("hint").toString(), "Очистить");
    // Once the page stands still (it came back with a transition).
    QPointF at;
    ASSERT_TRUE(waitFor([&] {
        const QPointF now = clearButton->mapToScene(QPointF(0, 0));
        const bool still = now == at;
        at = now;
        waitForFrames(window);
        return still;
    }));
    click(window, clearButton);
    EXPECT_TRUE(waitFor([&] { return !shown(page, "settingsTree").isEmpty(); })) << "an empty field brings the tree";
    EXPECT_EQ(search->property("text").toString(), "");
    EXPECT_FALSE(model->property("search").value<QObject*>()->property("searching").toBool());
    typeInto(window, search, "еще");
    QStringList withYe;
    for (int i = 0; i < results->rowCount(); ++i) withYe.append(results->index(i, 0).data().toString());
    EXPECT_EQ(withYo, withYe);
    clearField(window, search);

    // --- The mirror: checked and turned on; the tree's row shows its host. ---
    ASSERT_TRUE(waitFor([&] { return !shown(page, "treeRow_/settings/mirror").isEmpty(); }, 20));
    QQuickItem* settingsPage = page;
    // Over the settings page, which stays below it as under the shell.
    page = openPage(screen, "/settings/mirror", settingsModule, "MirrorSettingsPage", "mirrorModel");
    ASSERT_NE(page, nullptr);
    typeInto(window, findItem(page, "mirrorAddress"), mirror.address());
    QQuickItem* check = findItem(page, "checkButton");
    ASSERT_TRUE(waitFor([&] { return check->isEnabled(); }));
    EXPECT_EQ(check->property("text").toString(), "Проверить и включить");
    click(window, check);
    QQuickItem* message = findItem(page, "resultMessage");
    ASSERT_TRUE(waitFor([&] { return message->property("text").toString() == "Зеркало отвечает, нод: 3"; }))
        << message->property("text").toString().toStdString();
    // Back on the settings page that stayed below: its tree row followed the change.
    ASSERT_TRUE(screen.close());
    screen.navigation().setLocation("/settings");
    page = settingsPage;
    ASSERT_EQ(screen.page(), page);
    QQuickItem* mirrorRow = findItem(page, "treeRow_/settings/mirror");
    ASSERT_NE(mirrorRow, nullptr);
    ASSERT_TRUE(waitFor([&] {
        QQuickItem* trailing = findItem(mirrorRow, "trailingText");
        return trailing && trailing->property("text").toString() == "127.0.0.1";
    }));

    // --- A filter word: typed, added with Enter, shown as a chip; the switch turns filtering on. ---
    page = openPage(screen, "/settings/message-filter", settingsModule, "MessageFilterPage", "filterModel");
    ASSERT_NE(page, nullptr);
    QObject* filter = page->findChild<QObject*>("filterModel");
    click(window, findItem(findItem(page, "filterSwitch"), "switch"));
    ASSERT_TRUE(waitFor([&] { return filter->property("enabled").toBool(); }, 20));
    typeInto(window, findItem(page, "wordField"), "спам");
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return filter->property("words").toStringList() == QStringList{"спам"}; }, 20));
    EXPECT_EQ(findItem(page, "wordField")->property("text").toString(), "");
    EXPECT_TRUE(shown(page, "noWords").isEmpty());

    // --- The map cache: cleared, it shows 0 КБ. ---
    const QString cache = TileService::shared().cacheRoot();
    ASSERT_TRUE(QDir().mkpath(cache + "/common/3"));
    QFile tile(cache + "/common/3/1.png");
    ASSERT_TRUE(tile.open(QIODevice::WriteOnly));
    tile.write(QByteArray(5000, 'x'));
    tile.close();
    ASSERT_TRUE(screen.close());
    page = openPage(screen, "/settings/app", settingsModule, "AppSettingsPage", "appSettings");
    ASSERT_NE(page, nullptr);
    QQuickItem* cacheRow = findItem(page, "tileCache");
    ASSERT_NE(cacheRow, nullptr);
    ASSERT_TRUE(waitFor([&] { return cacheRow->property("subtitle").toString().contains("Занято 5 КБ"); }))
        << cacheRow->property("subtitle").toString().toStdString();
    QQuickItem* clear = findItem(cacheRow, "clearCache");
    ASSERT_TRUE(waitFor([&] { return clear->isEnabled(); }));
    click(window, clear);
    ASSERT_TRUE(waitFor([&] {
        return cacheRow->property("subtitle").toString() ==
               "Просмотренные тайлы, работают без сети. Занято 0 КБ из 300,0 МБ.";
    }));
    EXPECT_FALSE(clear->isEnabled());
}

TEST_F(SettingsScreens, TheUpdateCheckKeepsItsRowWhileItRuns) {
    auto releases = std::make_shared<HeldReleases>();
    ASSERT_NO_FATAL_FAILURE(start(releases));
    FeatureWindow screen(QSize(1280, 1000));
    screen.attach(settings.get());
    QQuickWindow& window = screen.window();
    QQuickItem* page = openPage(screen, "/settings", settingsModule, "SettingsPage", "aboutModel");
    ASSERT_NE(page, nullptr);

    QObject* about = page->findChild<QObject*>("aboutModel");
    QQuickItem* row = findItem(page, "checkUpdates");
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(waitFor([&] { return row->isEnabled() && row->height() >= 56; }));
    const qreal height = row->height();
    const auto rowShown = [&] {
        QQuickItem* title = findItem(row, "tileTitle");
        return !shown(page, "checkUpdates").isEmpty() && row->height() == height && title && title->isVisible() &&
               title->width() > 0 && title->property("text").toString() == "Проверить обновления";
    };
    EXPECT_TRUE(rowShown());

    // While the check runs: the row stays where it was, disabled, with a spinner at its end.
    click(window, row);
    ASSERT_TRUE(waitFor([&] { return about->property("checking").toBool() && !releases->pending.isEmpty(); }));
    ASSERT_TRUE(waitForFrames(window));
    EXPECT_TRUE(rowShown()) << "the row vanished while its check ran";
    EXPECT_FALSE(row->isEnabled());
    EXPECT_FALSE(shown(row, "updateSpinner").isEmpty());

    // Answered: the spinner goes, the row stays.
    releases->answer(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return !about->property("checking").toBool(); }));
    EXPECT_TRUE(waitFor([&] { return shown(row, "updateSpinner").isEmpty(); }));
    EXPECT_TRUE(rowShown());
    EXPECT_TRUE(row->isEnabled());

    // The hardware identifiers: the kit's dialog, waiting for a node; "Закрыть" closes it.
    QQuickItem* idsRow = findItem(page, "treeRow_hardwareIds");
    ASSERT_NE(idsRow, nullptr);
    click(window, idsRow);
    QObject* ids = page->findChild<QObject*>("hardwareIdsDialog");
    ASSERT_NE(ids, nullptr);
    ASSERT_TRUE(waitFor([&] { return ids->property("opened").toBool(); }));
    bool kit = false;
    for (const QMetaObject* type = ids->metaObject(); type; type = type->superClass())
        kit |= QString(type->className()).startsWith("KitDialog");
    EXPECT_TRUE(kit) << ids->metaObject()->className();
    EXPECT_FALSE(shown(window.contentItem(), "connectFirst").isEmpty());
    EXPECT_TRUE(shown(window.contentItem(), "copyIds").isEmpty()) << "nothing to copy without a node";
    QQuickItem* close = shown(window.contentItem(), "closeIds").value(0);
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(waitFor([&] { return atRest(close); }));  // the dialog's entrance
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(close));
    EXPECT_TRUE(waitFor([&] { return !ids->property("visible").toBool(); }));

    // In a narrow window where the four segments still fit whole, the themes stay segmented;
    // a segment chooses the theme.
    window.resize(420, 860);
    ASSERT_TRUE(waitFor([&] { return page->width() == 420; }));
    QQuickItem* appPage = openPage(screen, "/settings/app", settingsModule, "AppSettingsPage", "appSettings");
    ASSERT_NE(appPage, nullptr);
    ASSERT_EQ(appPage->width(), 420);
    QQuickItem* segments = shown(appPage, "themeChoice").value(0);
    ASSERT_NE(segments, nullptr);
    EXPECT_TRUE(shown(appPage, "themeChips").isEmpty());
    EXPECT_GE(segments->width(), segments->property("neededWidth").toDouble());
    // Every label whole, the chosen one's beside its check too.
    for (int index = 0; index < 4; ++index) {
        QQuickItem* segment = findItem(segments, QString("segment%1").arg(index));
        ASSERT_NE(segment, nullptr);
        const QString text = segment->property("text").toString();
        for (QQuickItem* item : segment->findChildren<QQuickItem*>()) {
            if (item->property("text").toString() == text) {
                EXPECT_FALSE(item->property("truncated").toBool())
                    << "the label of " << text.toStdString() << " is cut";
            }
        }
    }
    QQuickItem* black = findItem(segments, "segment3");
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(black->property("text").toString(), "Чёрная");
    click(window, black);
    QObject* appModel = appPage->findChild<QObject*>("appSettings");
    EXPECT_TRUE(waitFor([&] { return appModel->property("themeIndex").toInt() == 3; }));
    // The chosen theme is filled, with no check mark.
    EXPECT_TRUE(shown(segments, "segmentCheck").isEmpty());

    // A switch shows a change that arrives from another writer, and the user's turn is stored.
    QQuickItem* directRow = findItem(appPage, "notifyDirect");
    ASSERT_NE(directRow, nullptr);
    QQuickItem* direct = findItem(directRow, "switch");
    ASSERT_NE(direct, nullptr);
    EXPECT_TRUE(direct->property("checked").toBool());
    providers->appSettings().setNotifyDirect(false);
    EXPECT_TRUE(waitFor([&] { return !direct->property("checked").toBool(); }));
    QQuickItem* rotateRow = findItem(appPage, "mapRotate");
    ASSERT_NE(rotateRow, nullptr);
    QQuickItem* rotate = findItem(rotateRow, "switch");
    ASSERT_NE(rotate, nullptr);
    EXPECT_FALSE(rotate->property("checked").toBool());
    click(window, rotate);
    EXPECT_TRUE(waitFor([&] { return providers->liveSettings().value("map.rotate") == "true"; }));
    EXPECT_TRUE(rotate->property("checked").toBool());
    providers->appSettings().setMapRotate(false);
    EXPECT_TRUE(waitFor([&] { return !rotate->property("checked").toBool(); })) << "the binding survives the click";
}

// A newer release: its banner stands 16 logical pixels above the first card of the tree, where
// the cards themselves stand 20 apart.
TEST_F(SettingsScreens, TheUpdateBannerStandsSixteenAboveTheFirstCard) {
    auto releases = std::make_shared<HeldReleases>();
    ASSERT_NO_FATAL_FAILURE(start(releases, QStringLiteral("1.2.0")));
    FeatureWindow screen(QSize(1280, 1000));
    screen.attach(settings.get());
    QQuickItem* page = openPage(screen, "/settings", settingsModule, "SettingsPage", "updateBanner");
    ASSERT_NE(page, nullptr);
    QObject* banner = page->findChild<QObject*>("updateBanner");
    // The automatic check on: it asks the repository, which answers with a newer release.
    const QFuture<void> stored = providers->databaseProvider().setSetting("update.autoCheck", "true");
    ASSERT_TRUE(waitFor([&] { return stored.isFinished(); }));
    ASSERT_TRUE(waitFor([&] {
        releases->answer(AppRelease{"9.9.0", QUrl("https://example.org/r/9.9.0"), "Исправления."});
        return banner->property("shown").toBool();
    }));
    QQuickItem* card = findItem(page, "bannerCard");
    QQuickItem* first = findItem(page, "treeCard0");
    QQuickItem* second = findItem(page, "treeCard1");
    ASSERT_TRUE(card && first && second);
    const auto top = [](QQuickItem* item) { return item->mapToScene(QPointF(0, 0)).y(); };
    const auto gap = [&] { return top(first) - (top(card) + card->height()); };
    // Once the column has placed the banner's card.
    EXPECT_TRUE(waitFor([&] { return card->isVisible() && card->height() > 0 && gap() == 16; })) << gap();
    EXPECT_DOUBLE_EQ(top(second) - (top(first) + first->height()), 20);
}

// The search as typed letter by letter: every query shows its best matches from the top, also
// when rows of the last query stay; blanks alone show the tree and no clear button.
TEST_F(SettingsScreens, TheSearchShowsItsBestMatchesFirstAsTheQueryGrows) {
    ASSERT_NO_FATAL_FAILURE(start());
    FeatureWindow screen(QSize(1280, 720));
    screen.attach(settings.get());
    QQuickWindow& window = screen.window();
    QQuickItem* page = openPage(screen, "/settings", settingsModule, "SettingsPage", "settingsModel");
    ASSERT_NE(page, nullptr);
    QQuickItem* search = findItem(page, "settingsSearch");
    QQuickItem* list = findItem(page, "resultList");
    QQuickItem* clearButton = findItem(search, "clearSearch");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(clearButton, nullptr);
    auto* results = page->findChild<QObject*>("settingsModel")->property("search").value<QAbstractItemModel*>();
    ASSERT_NE(results, nullptr);

    // The field's focus alone: the row made ahead for the first key is neither shown nor kept.
    search->forceActiveFocus();
    ASSERT_TRUE(waitForFrames(window));
    EXPECT_TRUE(shown(page, "result_0").isEmpty());
    EXPECT_TRUE(page->findChildren<QQuickItem*>("result_0").isEmpty()) << "the row made ahead is kept";
    EXPECT_FALSE(shown(page, "settingsTree").isEmpty());
    EXPECT_EQ(results->rowCount(), 0);

    // Blanks: the tree, nothing to clear.
    typeInto(window, search, "   ");
    ASSERT_TRUE(waitForFrames(window));
    EXPECT_FALSE(shown(page, "settingsTree").isEmpty()) << "blanks search for nothing";
    EXPECT_TRUE(shown(page, "settingsResults").isEmpty());
    EXPECT_FALSE(clearButton->isVisible()) << "blanks offer a clear button";
    clearField(window, search);

    // «ключ» letter by letter: after each letter the list stands at its top, its first row the
    // best match.
    typeInto(window, search, "к");
    for (const QString& query : {QStringLiteral("кл"), QStringLiteral("клю"), QStringLiteral("ключ")}) {
        SCOPED_TRACE(query.toStdString());
        typeInto(window, search, query.right(1));
        ASSERT_TRUE(waitFor([&] { return search->property("text").toString() == query; }, 10));
        ASSERT_TRUE(waitForFrames(window));
        ASSERT_GT(results->rowCount(), 0);
        EXPECT_EQ(list->property("contentY").toDouble(), list->property("originY").toDouble())
            << "the results open scrolled down";
        QQuickItem* first = shown(page, "result_0").value(0);
        ASSERT_NE(first, nullptr) << "the best match is not shown";
        const QPointF top = first->mapToItem(list, QPointF(0, 0));
        EXPECT_GE(top.y(), 0);
        EXPECT_LT(top.y(), 40) << "the best match is not at the list's top";
        EXPECT_EQ(first->property("title").toString(), results->index(0, 0).data().toString());
    }
    EXPECT_TRUE(clearButton->isVisible());
}

// The result rows are made before the first key, a moment after the page is shown or when the
// search field takes the focus before that: nothing drawn changes, they are not shown, not reached
// with Tab and not offered to a screen reader, and the first query shows its best match first in
// those same rows instead of building its own.
TEST_F(SettingsScreens, TheRowsMadeAheadOfTheFirstKeyStayOutOfReachUntilItComes) {
    // As with a screen reader running: every item takes its accessible role and name.
    QAccessible::setActive(true);
    const auto inactive = qScopeGuard([] { QAccessible::setActive(false); });
    ASSERT_NO_FATAL_FAILURE(start());
    for (const bool byFocus : {false, true}) {
        SCOPED_TRACE(byFocus ? "the field's focus first" : "the page left alone");
        FeatureWindow screen(QSize(1280, 720));
        screen.attach(settings.get());
        QQuickWindow& window = screen.window();
        QQuickItem* page = openPage(screen, "/settings", settingsModule, "SettingsPage", "settingsModel");
        ASSERT_NE(page, nullptr);
        QQuickItem* search = findItem(page, "settingsSearch");
        QQuickItem* list = findItem(page, "resultList");
        ASSERT_NE(search, nullptr);
        ASSERT_NE(list, nullptr);
        auto* results = page->findChild<QObject*>("settingsModel")->property("search").value<QAbstractItemModel*>();
        ASSERT_NE(results, nullptr);
        // Every result row under the list, shown or not (a row kept aside stands for no index: -1).
        const auto rowsMade = [&] {
            QList<QQuickItem*> rows;
            for (int i = -1; i < 40; ++i) rows += findAll(list, QStringLiteral("result_%1").arg(i));
            return rows;
        };
        const auto inResults = [&](QQuickItem* item) {
            for (; item; item = item->parentItem())
                if (item == list) return true;
            return false;
        };
        QQuickItem* view = findItem(page, "settingsResults");
        ASSERT_NE(view, nullptr);

        // Nothing drawn changes but the field itself, which shows its focus (letters drawn again from a
        // grown glyph cache may differ by a level or two at their edges). The page is taken as it
        // stands once it has settled: on a busy machine its first frames can come before its last
        // rows and icons are drawn.
        QImage before = window.grabWindow();
        for (int i = 0; i < 30; ++i) {
            ASSERT_TRUE(waitForFrames(window));
            QImage again = window.grabWindow();
            if (again == before) break;
            before = std::move(again);
        }
        if (byFocus) {
            search->forceActiveFocus();
            EXPECT_TRUE(view->property("warmed").toBool()) << "the focus does not prepare the rows";
        }
        ASSERT_TRUE(waitFor([&] { return view->property("warmed").toBool(); })) << "the rows are never prepared";
        ASSERT_TRUE(waitForFrames(window));
        const QImage after = window.grabWindow();
        ASSERT_EQ(before.size(), after.size());
        const QRect field = search->mapRectToScene(QRectF(0, 0, search->width(), search->height()))
                                .toAlignedRect()
                                .adjusted(-4, -4, 4, 4);
        const qreal scale = window.effectiveDevicePixelRatio();
        int changed = 0;
        for (int y = 0; y < before.height(); ++y) {
            for (int x = 0; x < before.width(); ++x) {
                if (field.contains(QPoint(int(x / scale), int(y / scale)))) continue;
                const QRgb was = before.pixel(x, y);
                const QRgb is = after.pixel(x, y);
                if (std::max({std::abs(qRed(was) - qRed(is)), std::abs(qGreen(was) - qGreen(is)),
                              std::abs(qBlue(was) - qBlue(is))}) > 8)
                    ++changed;
            }
        }
        EXPECT_EQ(changed, 0) << "pixels changed outside the search field";
        const QList<QQuickItem*> ahead = rowsMade();
        // A screenful: the 720 px window shows 9 rows of 56 px and more.
        EXPECT_GE(ahead.size(), 9);
        QSet<QQuickItem*> madeAhead;
        for (QQuickItem* row : ahead) madeAhead.insert(row);
        EXPECT_TRUE(shown(page, "result_0").isEmpty());
        EXPECT_TRUE(shown(page, "settingsResults").isEmpty());
        EXPECT_FALSE(shown(page, "settingsTree").isEmpty());
        EXPECT_EQ(results->rowCount(), 0);

        // Tab from the field goes on through the page, never into a row made ahead.
        search->forceActiveFocus();
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(&window, Qt::Key_Tab);
            QQuickItem* focused = window.activeFocusItem();
            ASSERT_NE(focused, nullptr);
            EXPECT_FALSE(inResults(focused)) << "Tab " << i + 1 << " reached " << focused->objectName().toStdString();
        }
        // A screen reader finds no result row among what the window offers: the names of the
        // result rows it is offered, and how many items it is offered in all.
        const QString letters = page->findChild<QObject*>("settingsModel")
                                    ->property("search")
                                    .value<QObject*>()
                                    ->property("letters")
                                    .toString();
        ASSERT_GT(letters.size(), 12);
        const auto offeredRows = [&](int* offered) {
            QStringList names;
            QList<QAccessibleInterface*> open{QAccessible::queryAccessibleInterface(&window)};
            while (!open.isEmpty()) {
                QAccessibleInterface* face = open.takeLast();
                if (!face) continue;
                ++*offered;
                auto* item = qobject_cast<QQuickItem*>(face->object());
                if (item && inResults(item) && face->role() == QAccessible::Button && !face->state().invisible)
                    names.append(face->text(QAccessible::Name));
                // Nor the letters drawn ahead for the results.
                EXPECT_FALSE(face->text(QAccessible::Name).contains(letters.left(12)) ||
                             (item && item->property("text").toString() == letters))
                    << "offered: the letters drawn ahead";
                for (int i = 0; i < face->childCount(); ++i) open.append(face->child(i));
            }
            return names;
        };
        int offered = 0;
        EXPECT_EQ(offeredRows(&offered), QStringList());
        EXPECT_GT(offered, 20) << "the tree's rows are offered";

        // The first key: its best match first, at the list's top, in a row made ahead.
        search->forceActiveFocus();
        typeInto(window, search, "к");
        ASSERT_TRUE(waitFor([&] { return !shown(page, "result_0").isEmpty(); }));
        ASSERT_TRUE(waitForFrames(window));
        ASSERT_GT(results->rowCount(), 0);
        QQuickItem* first = shown(page, "result_0").value(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->property("title").toString(), results->index(0, 0).data().toString());
        const QPointF top = first->mapToItem(list, QPointF(0, 0));
        EXPECT_GE(top.y(), 0);
        EXPECT_LT(top.y(), 40) << "the best match is not at the list's top";
        int shownRows = 0;
        for (QQuickItem* row : rowsMade()) {
            if (shown(row, row->objectName()).isEmpty()) continue;
            ++shownRows;
            EXPECT_TRUE(madeAhead.contains(row)) << "built for the first key: " << row->objectName().toStdString();
        }
        EXPECT_GE(shownRows, 9);
        // Now they are offered, the best match among them.
        EXPECT_TRUE(offeredRows(&offered).contains(results->index(0, 0).data().toString()));
    }
}

// A key keeps the rows that still match as they are drawn, whether it narrows or widens the
// query: their rows are the same items, not new ones built for the new query.
TEST_F(SettingsScreens, RowsThatStayInTheResultsKeepTheirItems) {
    ASSERT_NO_FATAL_FAILURE(start());
    FeatureWindow screen(QSize(1280, 720));
    screen.attach(settings.get());
    QQuickWindow& window = screen.window();
    QQuickItem* page = openPage(screen, "/settings", settingsModule, "SettingsPage", "settingsModel");
    ASSERT_NE(page, nullptr);
    QQuickItem* search = findItem(page, "settingsSearch");
    ASSERT_NE(search, nullptr);
    auto* results = page->findChild<QObject*>("settingsModel")->property("search").value<QAbstractItemModel*>();
    ASSERT_NE(results, nullptr);
    // The shown rows by their titles.
    const auto rowItems = [&] {
        QHash<QString, QPointer<QQuickItem>> items;
        for (int i = 0; i < results->rowCount(); ++i) {
            QQuickItem* row = shown(page, QStringLiteral("result_%1").arg(i)).value(0);
            if (row) items.insert(row->property("title").toString(), row);
        }
        return items;
    };

    typeInto(window, search, "и");
    QString query = QStringLiteral("и");
    int kept = 0;
    // Letters narrow the query, erasing them widens it again (new rows come in above kept ones).
    for (const QString& key :
         {QStringLiteral("н"), QStringLiteral("т"), QStringLiteral("е"), QString(), QString(), QString()}) {
        ASSERT_TRUE(waitFor([&] { return search->property("text").toString() == query; }, 10));
        ASSERT_TRUE(waitForFrames(window));
        const QHash<QString, QPointer<QQuickItem>> before = rowItems();
        ASSERT_FALSE(before.isEmpty()) << query.toStdString();
        if (key.isEmpty()) {
            query.chop(1);
            QTest::keyClick(&window, Qt::Key_Backspace);
        } else {
            query += key;
            typeInto(window, search, key);
        }
        SCOPED_TRACE(query.toStdString());
        ASSERT_TRUE(waitFor([&] { return search->property("text").toString() == query; }, 10));
        ASSERT_TRUE(waitForFrames(window));
        const QHash<QString, QPointer<QQuickItem>> after = rowItems();
        ASSERT_FALSE(after.isEmpty());
        for (auto row = after.constBegin(); row != after.constEnd(); ++row) {
            if (!before.contains(row.key())) continue;
            ++kept;
            EXPECT_EQ(before.value(row.key()).data(), row.value().data()) << row.key().toStdString();
        }
    }
    EXPECT_GT(kept, 0) << "no row stayed from one query to the next";
}

// In a narrow window a long page title stays whole: on the smaller title size, in two lines at
// most, never cut with an ellipsis; a short one keeps the large size on one line.
TEST_F(SettingsScreens, PageTitlesStayWholeInANarrowWindow) {
    ASSERT_NO_FATAL_FAILURE(start());
    FeatureWindow screen(QSize(420, 860));
    screen.attach(settings.get());
    screen.attach(config.get());
    // Each route's page as the settings pages' list names it.
    const struct {
        const char* address;
        const char* type;
    } pages[] = {
        {"/settings/ambient-lighting", "ConfigSectionPage"},
        {"/settings/serial", "ConfigSectionPage"},
        {"/settings/canned-messages", "ConfigSectionPage"},
        {"/settings/detection-sensor", "ConfigSectionPage"},
        {"/settings/external-notification", "ConfigSectionPage"},
        {"/settings/pax-counter", "ConfigSectionPage"},
        {"/settings/range-test", "ConfigSectionPage"},
        {"/settings/store-forward", "ConfigSectionPage"},
        {"/settings/traffic-management", "ConfigSectionPage"},
        {"/settings/backup", "BackupPage"},
        {"/settings/lora", "ConfigSectionPage"},
    };
    for (const auto& [address, type] : pages) {
        SCOPED_TRACE(address);
        const QString at = QString::fromUtf8(address);
        const SettingsPageEntry* entry = settingspages::byRoute(at.mid(QStringLiteral("/settings/").size()));
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->screen, QString::fromUtf8(type));
        // One page at a time, as going from one settings page to another leaves one.
        screen.close();
        QQuickItem* page = screen.openAt(at, configModule, entry->screen);
        ASSERT_NE(page, nullptr) << screen.errors().toStdString();
        QQuickItem* title = nullptr;
        ASSERT_TRUE(waitFor([&] {
            title = shown(page, "appBarTitle").value(0);
            return title && title->width() > 0;
        }));
        ASSERT_TRUE(waitForFrames(screen.window()));
        const QString full = title->property("fullText").toString();
        EXPECT_EQ(title->property("text").toString(), full);
        EXPECT_FALSE(title->property("truncated").toBool()) << "cut: " << full.toStdString();
        EXPECT_LE(title->property("lineCount").toInt(), 2) << full.toStdString();
        EXPECT_LE(title->property("contentHeight").toDouble(), title->height() + 1) << full.toStdString();
        if (full.size() <= 12) {
            EXPECT_EQ(title->property("lineCount").toInt(), 1) << full.toStdString();
            EXPECT_EQ(title->property("font").value<QFont>().pixelSize(), 22) << full.toStdString();
        }
    }
}

// A row of the settings tree asks to show its page in place of the settings, by a click or by
// Enter and Space on the focused row, and asks nothing else; the hardware identifiers' row opens
// its dialog and asks for no page.
TEST_F(SettingsScreens, TreeRowsAskForTheirPages) {
    ASSERT_NO_FATAL_FAILURE(start());
    FeatureWindow screen(QSize(1280, 1000));
    screen.attach(settings.get());
    QQuickWindow& window = screen.window();
    RecordingNavigation& navigation = screen.navigation();
    QQuickItem* page = openPage(screen, "/settings", settingsModule, "SettingsPage", "settingsModel");
    ASSERT_NE(page, nullptr);
    using Step = RecordingNavigation::Step;
    const struct {
        const char* address;
        Qt::Key key;  // Qt::Key_unknown: a click
    } cases[] = {
        {"/settings/lora", Qt::Key_unknown},
        {"/settings/mirror", Qt::Key_unknown},
        {"/settings/app", Qt::Key_Return},
        {"/settings/channels", Qt::Key_Space},
    };
    for (const auto& entry : cases) {
        const char* const address = entry.address;
        const Qt::Key key = entry.key;
        SCOPED_TRACE(address);
        navigation.clear();
        QQuickItem* row = nullptr;
        ASSERT_TRUE(waitFor([&] { return (row = shown(page, QStringLiteral("treeRow_") + address).value(0)); }));
        if (key == Qt::Key_unknown) {
            click(window, row);
        } else {
            bringIntoView(row);
            row->forceActiveFocus(Qt::TabFocusReason);
            ASSERT_TRUE(waitFor([&] { return row->hasActiveFocus(); }, 10));
            QTest::keyClick(&window, key);
        }
        ASSERT_TRUE(waitFor([&] { return !navigation.requests().isEmpty(); }, 10));
        const RecordingNavigation::Request asked{Step::replace, QString::fromUtf8(address), 0};
        EXPECT_EQ(navigation.requests(), QList<RecordingNavigation::Request>{asked})
            << navigation.addresses(Step::replace).join(", ").toStdString();
    }

    navigation.clear();
    click(window, findItem(page, "treeRow_hardwareIds"));
    QObject* ids = page->findChild<QObject*>("hardwareIdsDialog");
    ASSERT_NE(ids, nullptr);
    ASSERT_TRUE(waitFor([&] { return ids->property("opened").toBool(); }));
    EXPECT_TRUE(navigation.requests().isEmpty());
}

// The themes are one segmented choice at every width, the chosen one filled without a check:
// where the labels do not fit at their own size they get smaller, whole down to the smallest
// label size, and only below that are they cut; every segment stays inside the choice and
// chooses its theme.
TEST_F(SettingsScreens, TheThemesStaySegmentedWithoutACheckAtEveryWidth) {
    ASSERT_NO_FATAL_FAILURE(start());
    FeatureWindow screen(QSize(420, 860));
    screen.attach(settings.get());
    QQuickWindow& window = screen.window();
    QQuickItem* page = openPage(screen, "/settings/app", settingsModule, "AppSettingsPage", "appSettings");
    ASSERT_NE(page, nullptr);
    QObject* model = page->findChild<QObject*>("appSettings");
    ASSERT_NE(model, nullptr);
    // 360, 340 and 320: too narrow for the labels at their own size and room, wide enough for
    // them smaller; 240: too narrow even for the smallest size.
    for (const int width : {420, 360, 340, 320, 240}) {
        SCOPED_TRACE(width);
        window.resize(width, 860);
        QQuickItem* choice = nullptr;
        ASSERT_TRUE(waitFor([&] {
            choice = shown(page, "themeChoice").value(0);
            return page->width() == width && choice && choice->width() > 0 && choice->width() < width;
        })) << "no segmented choice of the themes";
        ASSERT_TRUE(waitForFrames(window));
        EXPECT_TRUE(shown(page, "themeChips").isEmpty());
        const double needed = choice->property("neededWidth").toDouble();
        if (width == 420) EXPECT_GE(choice->width(), needed);
        if (width != 420 && width != 240) EXPECT_LT(choice->width(), needed) << "the labels fit at their own size";
        const int size = choice->property("labelPixelSize").toInt();
        EXPECT_GE(size, 11);
        EXPECT_LE(size, 14);
        double right = 0;
        for (int index = 0; index < 4; ++index) {
            QQuickItem* segment = findItem(choice, QString("segment%1").arg(index));
            ASSERT_NE(segment, nullptr);
            const QPointF at = segment->mapToItem(choice, QPointF(0, 0));
            EXPECT_GE(at.x(), right - 0.5) << index;
            right = at.x() + segment->width();
            const QString text = segment->property("text").toString();
            for (QQuickItem* item : segment->findChildren<QQuickItem*>()) {
                if (item->property("text").toString() != text) continue;
                EXPECT_TRUE(item->isVisible()) << text.toStdString();
                EXPECT_GT(item->width(), 0) << text.toStdString();
                if (width != 240)
                    EXPECT_FALSE(item->property("truncated").toBool())
                        << "the label of " << text.toStdString() << " is cut";
            }
        }
        EXPECT_LE(right, choice->width() + 0.5);
        // A segment chooses its theme, which shows filled with no check mark.
        const int index = width == 420 ? 1 : width == 360 ? 2 : width == 340 ? 3 : width == 320 ? 1 : 0;
        click(window, findItem(choice, QString("segment%1").arg(index)));
        EXPECT_TRUE(waitFor([&] { return model->property("themeIndex").toInt() == index; }));
        ASSERT_TRUE(waitForFrames(window));
        EXPECT_TRUE(shown(choice, "segmentCheck").isEmpty());
    }
}
