#include "app/frame_pipeline.h"
#include "app/provider_container.h"
#include "core/radio/journal.h"
#include "kit/toasts.h"
#include "shell/app_main.h"
#include "shell/app_router.h"
#include "shell/quit_question.h"
#include "shell/shell_services.h"
#include "store/app_database.h"
#include "store/app_settings.h"
#include "store/sql/sql_connection.h"
#include "support/app_window.h"
#include "support/full_disk_vfs.h"
#include "support/qml_render.h"
#include "support/quick_items.h"
#include "support/test_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using screens::findItem;

// The start adds the kit's icon font before the window holds any view, so that the first frame
// need not lay out the first page again for it; the window still follows later changes of the
// fonts: its texts are laid out anew at the next frame. (The first test of the program: the
// icon font is added by the first start of the process.)
TEST(MeshApp, TextsAreLaidOutAnewAfterTheFontsChange) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "rendered checks need an X display: is Xvfb installed? (the GUI test main starts one)";
    const AppShutDownAtEnd shutDown;
    useTemporaryHome();
    QQmlEngine engine;
    QQuickWindow window;
    window.resize(1280, 720);
    ASSERT_TRUE(appMain(engine, window, {}));
    EXPECT_TRUE(QFontDatabase::families().contains("Material Icons"));

    QQmlComponent component(&engine);
    component.setData("import QtQuick\nText { property int layouts: 0; text: \"Связь\"; onLineLaidOut: layouts++ }",
                      QUrl("qrc:/test/Probe.qml"));
    auto* probe = qobject_cast<QQuickItem*>(component.create());
    ASSERT_NE(probe, nullptr) << component.errorString().toStdString();
    probe->setParent(&window);
    probe->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 60000));
    QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
    ASSERT_TRUE(frames.wait(60000));
    const int before = probe->property("layouts").toInt();

    emit qGuiApp->fontDatabaseChanged();
    window.update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return probe->property("layouts").toInt() > before; }, 60000));
}

TEST(MeshApp, StartsInsideAHostWindowWithOneProviderContainer) {
    // The start-up opens databases and the journal file: all of it in a folder of the test; the
    // application ends with the test.
    const AppShutDownAtEnd shutDown;
    useTemporaryHome();
    QQmlEngine engine;
    QQuickWindow window;
    window.resize(1280, 720);
    ASSERT_TRUE(appMain(engine, window, {}));
    ProviderContainer* first = ShellServices::current().providers();
    ASSERT_NE(first, nullptr);

    // The root view, and beside it only the window's overlay and the toasts above that.
    QQuickItem* root = nullptr;
    QStringList children;
    for (QQuickItem* child : window.contentItem()->childItems()) {
        children.append(child->objectName().isEmpty() ? QString::fromLatin1(child->metaObject()->className())
                                                      : child->objectName());
        if (child->objectName() == "meshApp") root = child;
    }
    ASSERT_NE(root, nullptr) << children.join(", ").toStdString();
    EXPECT_EQ(children.size(), 3) << children.join(", ").toStdString();
    EXPECT_TRUE(children.contains("toastHost")) << children.join(", ").toStdString();
    EXPECT_EQ(root->width(), 1280);
    // One locale, English (United States), for what Qt says itself; the views' texts are Russian
    // literals that format their numbers themselves.
    EXPECT_EQ(QLocale().name(), "en_US");
    QQmlComponent probe(&engine);
    probe.setData("import QtQuick\nQtObject { property string locale: Qt.locale().name }",
                  QUrl("qrc:/test/Locale.qml"));
    std::unique_ptr<QObject> made(probe.create());
    ASSERT_NE(made, nullptr) << probe.errorString().toStdString();
    EXPECT_EQ(made->property("locale").toString(), "en_US");
    window.resize(900, 600);
    EXPECT_EQ(root->width(), 900);

    // A second start in the same process keeps the one container.
    QQmlEngine engine2;
    QQuickWindow window2;
    ASSERT_TRUE(appMain(engine2, window2, {}));
    EXPECT_EQ(ShellServices::current().providers(), first);

    // Start-up prepared the node databases: a fresh installation lists node database 0.
    EXPECT_TRUE(QFileInfo::exists(AppDatabase::pathOf(AppDatabase::appDbName())));
    EXPECT_EQ(first->activeNodeDbProvider(), 0u);
}

// Without a start address the program opens on the connection screen, not yet connected.
TEST(MeshApp, StartsOnTheConnectionScreen) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the screens draw on an X display: is Xvfb installed? (the GUI test main starts one)";
    useTemporaryHome();
    AppWindow app;
    ASSERT_TRUE(app.show(QSize(1280, 1000)));
    EXPECT_EQ(ShellServices::current().router().location(), "/connection");
    QObject* model = nullptr;
    ASSERT_TRUE(screens::waitFor([&] {
        QQuickItem* page = screens::currentPage(app.root());
        model = page ? page->findChild<QObject*>(QStringLiteral("connectionModel")) : nullptr;
        return model != nullptr;
    }));
    EXPECT_EQ(model->property("heading").toString(), "не подключено");
}

TEST(MeshApp, JournalsTripsToTheBackground) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "window states need an X display: is Xvfb installed? (the GUI test main starts one)";
    // The start-up opens databases and the journal file: all of it in a folder of the test; the
    // application ends with the test.
    const AppShutDownAtEnd shutDown;
    useTemporaryHome();
    QQmlEngine engine;
    QQuickWindow window;
    window.resize(900, 600);
    ASSERT_TRUE(appMain(engine, window, {"/settings/lora"}));
    Journal& journal = ShellServices::current().providers()->journalProvider();
    const auto texts = [&] {
        QStringList list;
        for (const JournalLine& line : journal.lines()) list.append(line.text());
        return list;
    };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 60000));
    // Shown at start: nothing to journal.
    EXPECT_FALSE(texts().contains("Приложение на экране"));
    window.hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return texts().contains("Приложение свёрнуто"); }, 60000));
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return texts().contains("Приложение на экране"); }, 60000));
    EXPECT_EQ(texts().count("Приложение свёрнуто"), 1);
    EXPECT_EQ(texts().first(), "Запуск приложения");
}

TEST(MeshApp, ShowsTheFiveTabsInRussianWithRealGlyphs) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "rendered checks need an X display: is Xvfb installed? (the GUI test main starts one)";
    QQuickStyle::setStyle("Material");
    QmlRender render(QSize(1280, 720), [](QQmlEngine& engine) { registerAppQmlModules(engine); });
    ASSERT_TRUE(render.load(QUrl("qrc:/TarvoltMesh/MeshApp.qml"))) << render.errors().toStdString();
    EXPECT_TRUE(QFontDatabase::families().contains("Material Icons"));

    const QStringList labels{"Чат", "Ноды", "Карта", "Связь", "Настройки"};
    for (int tab = 0; tab < labels.size(); ++tab) {
        QQuickItem* item = findItem(render.root(), QStringLiteral("railTab%1").arg(tab));
        ASSERT_NE(item, nullptr);
        QQuickItem* label = findItem(item, QStringLiteral("tabLabel"));
        ASSERT_NE(label, nullptr);
        const QString text = label->property("text").toString();
        EXPECT_EQ(text, labels[tab]);
        EXPECT_EQ(item->property("text").toString(), labels[tab]);  // the button's name
        const QFontMetrics metrics(QGuiApplication::font());
        for (const QChar c : text) EXPECT_TRUE(metrics.inFont(c)) << "no glyph for U+" << std::hex << int(c.unicode());
    }
    const QString png = render.saveTo(QDir(QmlRender::screenshotDir()).filePath("mesh_app.png"));
    ASSERT_FALSE(png.isEmpty());
    EXPECT_EQ(QImage(png).size(), QSize(1280, 720));
}

TEST(MeshApp, ViewErrorsBecomeJournalErrors) {
    // The start-up opens databases and the journal file: all of it in a folder of the test; the
    // application ends with the test.
    const AppShutDownAtEnd shutDown;
    useTemporaryHome();
    QQmlEngine engine;
    QQuickWindow window;
    ASSERT_TRUE(appMain(engine, window, {}));
    QQmlComponent broken(&engine);
    broken.setData("import QtQuick\nItem { Component.onCompleted: noSuchFunction() }", QUrl("qrc:/test/Broken.qml"));
    std::unique_ptr<QObject> item(broken.create());
    const QList<JournalLine> lines = ShellServices::current().providers()->journalProvider().lines();
    const auto error = std::find_if(lines.begin(), lines.end(), [](const JournalLine& line) {
        return line.kind() == JournalKind::error && line.text().contains("noSuchFunction");
    });
    ASSERT_NE(error, lines.end());
    EXPECT_TRUE(error->text().contains("qrc:/test/Broken.qml:2")) << error->text().toStdString();
    EXPECT_TRUE(error->text().contains('\n'));
}

// The map's filter button opens the node list's filter sheet over the map: one sheet, the same
// at every opening, not one more at each press.
TEST(MeshApp, MapFilterButtonOpensTheOneNodeFilterSheet) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the screens draw on an X display: is Xvfb installed? (the GUI test main starts one)";
    useTemporaryHome();
    AppWindow app;
    ASSERT_TRUE(app.show(QSize(1280, 800), {"/map"}));
    QQuickItem* page = nullptr;
    QQuickItem* button = nullptr;
    ASSERT_TRUE(screens::waitFor([&] {
        page = screens::currentPage(app.root());
        button = page ? findItem(page, QStringLiteral("mapFilterButton")) : nullptr;
        return button && button->isVisible();
    }));
    const auto sheets = [&] {
        QSet<QObject*> found;
        for (QObject* owner : {static_cast<QObject*>(app.root()), static_cast<QObject*>(page)})
            for (QObject* object : owner->findChildren<QObject*>())
                if (QLatin1String(object->metaObject()->className()).startsWith(QLatin1String("NodeFilterSheet")))
                    found.insert(object);
        return found.values();
    };
    for (int opening = 1; opening <= 2; ++opening) {
        app.window.requestActivate();
        button->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&app.window, Qt::Key_Space);
        ASSERT_TRUE(screens::waitFor([&] {
            const QList<QObject*> shown = sheets();
            return !shown.isEmpty() && shown.first()->property("opened").toBool();
        })) << "opening "
            << opening << ": no sheet";
        EXPECT_EQ(sheets().size(), 1) << "opening " << opening;
        QObject* sheet = sheets().first();
        QMetaObject::invokeMethod(sheet, "close");
        ASSERT_TRUE(screens::waitFor([&] { return !sheet->property("visible").toBool(); }));
    }
}

// A setting that cannot be stored reaches the user once, as a toast of the window that names the
// failure, whichever screen wrote it; the switch keeps showing the stored value and nothing else is
// lost.
TEST(MeshApp, AFailedSettingsWriteIsShownOnceInAToast) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the screens draw on an X display: is Xvfb installed? (the GUI test main starts one)";
    useTemporaryHome();
    AppWindow app;
    ASSERT_TRUE(app.show(QSize(1280, 1000), {"/settings/app"}));
    ProviderContainer& providers = *ShellServices::current().providers();
    AppSettings& settings = providers.appSettings();
    ASSERT_TRUE(screens::waitFor([&] { return settings.ready(); }));
    QQuickItem* row = nullptr;
    ASSERT_TRUE(screens::waitFor([&] { return (row = findItem(app.root(), "closeToTray")) && row->isVisible(); }));
    QQuickItem* toggle = findItem(row, "switch");
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->property("checked").toBool());

    // From now on the application database only reads.
    AppDatabase& db = providers.appDatabaseProvider();
    db.runSync([](SqlConnection& c) { c.exec(QStringLiteral("PRAGMA query_only = ON")); });
    Toasts& toasts = ShellServices::current().toasts();
    const auto failures = [&] {
        QStringList shown;
        for (const Toasts::Toast& toast : toasts.shown())
            if (toast.text.startsWith("Не удалось сохранить: ")) shown.append(toast.text);
        return shown;
    };
    ASSERT_TRUE(failures().isEmpty());

    ASSERT_TRUE(screens::clickAtRest(app.window, toggle));
    ASSERT_TRUE(screens::waitFor([&] { return !failures().isEmpty(); }));
    const Toasts::Toast& shown = toasts.shown().first();
    EXPECT_EQ(shown.kind, ToastKind::error);
    // In the user's words; the database's own words go to the journal, as an error line.
    EXPECT_EQ(shown.text, "Не удалось сохранить: Файл базы данных недоступен.");
    const auto journalled = [&] {
        QStringList lines;
        for (const JournalLine& line : providers.journalProvider().lines())
            if (line.kind() == JournalKind::error &&
                line.text().startsWith("Настройка «app.closeToTray» не сохранена: "))
                lines.append(line.text());
        return lines;
    };
    ASSERT_EQ(journalled().size(), 1);
    EXPECT_TRUE(journalled().first().contains("readonly")) << journalled().first().toStdString();
    // On screen, in the window's toast list.
    QQuickItem* list = findItem(app.window.contentItem(), "toastList");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(screens::waitFor([&] {
        for (QQuickItem* toast : screens::findAll(list, "toast"))
            if (toast->property("text").toString() == shown.text) return true;
        return false;
    }));
    // Once: the settings read back after the failure bring no second toast. Waits for the read
    // back to reach the switch, for a round trip to the database after it and for two frames.
    ASSERT_TRUE(screens::waitFor([&] { return toggle->property("checked").toBool() && settings.appCloseToTray(); }));
    db.runSync([](SqlConnection&) {});
    ASSERT_TRUE(screens::waitForFrames(app.window));
    EXPECT_EQ(failures().size(), 1) << failures().join(" | ").toStdString();
    EXPECT_TRUE(toggle->property("checked").toBool());
    EXPECT_TRUE(settings.appCloseToTray());

    // Another writer's failure is its own toast.
    settings.setMapRotate(true);
    ASSERT_TRUE(screens::waitFor([&] { return failures().size() == 2; }));
    db.runSync([](SqlConnection& c) { c.exec(QStringLiteral("PRAGMA query_only = OFF")); });
    EXPECT_EQ(screens::await(db.getSetting(QStringLiteral("app.closeToTray"))), std::nullopt);
    EXPECT_FALSE(settings.mapRotate());
}

// Closing the window while texts from the radio wait in memory (the disk is full): the window stays,
// one more try fails, and the window asks with the count; "Отмена" keeps the program running.
TEST(MeshApp, ClosingWithTextsWaitingInMemoryAsksFirst) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the screens draw on an X display: is Xvfb installed? (the GUI test main starts one)";
    useTemporaryHome();
    // Before the start: every database file of the run opens through it.
    FullDiskVfs vfs;
    AppWindow app;
    ASSERT_TRUE(app.show(QSize(1000, 700)));
    ProviderContainer& providers = *ShellServices::current().providers();
    FramePipeline& pipeline = providers.framePipeline();
    durazodaze::FromRadio own;
    own.mutable_my_info()->set_my_node_num(0x5A5A0002);
    pipeline.push(own);
    ASSERT_TRUE(screens::waitFor([&] { return pipeline.isIdle(); }));
    FullDiskVfs::full = true;
    for (quint32 id = 1; id <= 7; ++id) {
        durazodaze::FromRadio frame;
        frame.mutable_packet()->set_id(id);
        frame.mutable_packet()->set_from(0x33330000 + id);
        frame.mutable_packet()->set_to(0xFFFFFFFF);
        frame.mutable_packet()->mutable_decoded()->set_portnum(durazodaze::TEXT_MESSAGE_APP);
        frame.mutable_packet()->mutable_decoded()->set_payload("привет");
        pipeline.push(frame);
    }
    ASSERT_TRUE(screens::waitFor([&] { return !pipeline.storeError().isEmpty() && pipeline.unstored() == 7; }));

    QuitQuestion& question = ShellServices::current().quitQuestion();
    app.window.close();
    EXPECT_TRUE(app.window.isVisible());
    QQuickItem* cancel = nullptr;
    ASSERT_TRUE(screens::waitFor([&] {
        return question.isOpen() && (cancel = findItem(app.window.contentItem(), "quitQuestionCancel")) &&
               cancel->isVisible();
    }));
    EXPECT_EQ(question.text(), "Не сохранено принятых пакетов: 7. Выйти всё равно?");
    // Opened all the way (the dialog fades in).
    ASSERT_TRUE(screens::waitFor([&] {
        for (QQuickItem* item = cancel; item; item = item->parentItem())
            if (item->opacity() < 1.0) return false;
        return true;
    }));
    ASSERT_TRUE(screens::waitForFrames(app.window));
    const QString pictures = qEnvironmentVariable("TARVOLT_TEST_PICTURES");
    if (!pictures.isEmpty()) app.window.grabWindow().save(pictures + "/quit_question.png");
    ASSERT_TRUE(screens::clickAtRest(app.window, cancel));
    ASSERT_TRUE(screens::waitFor([&] { return !question.isOpen(); }));
    EXPECT_TRUE(app.window.isVisible());
    EXPECT_EQ(pipeline.unstored(), 7);
    // Room again: the end of the test stores them on its way out.
    FullDiskVfs::full = false;
}
