// The connection and journal screens in the running program under X: the program starts on
// "/connection", a typed address connects to the fake radio, the status card walks through the
// link states, the figures and the recent card fill, "Отключить" returns to idle, and the journal
// follows its end until the user scrolls up.
#include "app/provider_container.h"
#include "core/radio/journal.h"
#include "core/radio/radio_session.h"
#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_server.h"
#include "shell/app_main.h"
#include "shell/app_router.h"
#include "shell/shell_services.h"
#include "store/app_database.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QDeadlineTimer>
#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <functional>

namespace {

bool waitFor(const std::function<bool()>& condition, int seconds = 60) {
    QDeadlineTimer deadline(std::chrono::seconds{seconds});
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

QQuickItem* currentPage(QQuickItem* root) {
    QVariant page;
    QMetaObject::invokeMethod(root, "currentPage", Q_RETURN_ARG(QVariant, page));
    return page.value<QQuickItem*>();
}

QPoint centreOf(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Scrolls the page's flickable so that the item is in view.
void bringIntoView(QQuickItem* item) {
    for (QQuickItem* parent = item->parentItem(); parent; parent = parent->parentItem()) {
        if (parent->inherits("QQuickFlickable")) {
            const QPointF inContent = item->mapToItem(parent->property("contentItem").value<QQuickItem*>(), QPointF(0, 0));
            const double maxY = std::max(0.0, parent->property("contentHeight").toDouble() - parent->height());
            parent->setProperty("contentY", std::clamp(inContent.y() - 100, 0.0, maxY));
            return;
        }
    }
}

}  // namespace

TEST(ConnectionScreen, ATypedAddressConnectsAndTheJournalFollowsUntilScrolledUp) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "the screens draw on an X display: run the tests under xvfb-run";

    static QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(".local/share").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
    AppDatabase::setDocumentsFolder(home.filePath("Documents"));
    QDir().mkpath(AppDatabase::documentsFolder());

    FakeRadio radio(6, 0x0C0FFEE0);
    FakeRadioServer server(radio);
    ASSERT_TRUE(server.listen());

    QQmlEngine engine;
    QQuickWindow window;
    window.resize(1280, 1000);
    ASSERT_TRUE(appMain(engine, window, {}));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 60000));
    QQuickItem* root = window.contentItem()->childItems().value(0);
    ASSERT_NE(root, nullptr);
    AppRouter& router = ShellServices::current().router();
    ProviderContainer& providers = *appProviders();
    RadioSession& session = providers.radioProvider();

    // The start location.
    EXPECT_EQ(router.location(), "/connection");
    QQuickItem* page = nullptr;
    QObject* model = nullptr;
    ASSERT_TRUE(waitFor([&] {
        page = currentPage(root);
        model = page ? page->findChild<QObject*>(QStringLiteral("connectionModel")) : nullptr;
        return model != nullptr;
    }));
    EXPECT_EQ(model->property("heading").toString(), "не подключено");
    EXPECT_EQ(model->property("buttonText").toString(), "");

    QStringList lines;
    QMetaObject::Connection watch = QObject::connect(&session, &RadioSession::changed, &window, [&] {
        const QString line = model->property("secondLine").toString();
        if (lines.isEmpty() || lines.last() != line)
            lines.append(line);
    });

    // Typing the address and pressing "Подключить".
    auto* field = page->findChild<QQuickItem*>(QStringLiteral("tcpField"));
    auto* button = page->findChild<QQuickItem*>(QStringLiteral("tcpConnectButton"));
    ASSERT_TRUE(field && button);
    bringIntoView(field);
    QTest::qWait(50);
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(field));
    ASSERT_TRUE(waitFor([&] { return field->hasActiveFocus(); }));
    for (const QChar c : server.address())
        QTest::keyClick(&window, c.toLatin1());
    EXPECT_EQ(field->property("text").toString(), server.address());
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(button));

    ASSERT_TRUE(waitFor([&] { return session.state() == RadioState::ready; })) << lines.join(" | ").toStdString();
    QObject::disconnect(watch);
    const QString id = QStringLiteral("!0c0ffee0 · ");
    QStringList states;
    for (const QString& line : lines)
        states.append(line.startsWith(id) ? line.mid(id.size()) : line);
    states.removeDuplicates();
    const QStringList walk{"подключение", "получение конфигурации", "загрузка нод", "на связи"};
    int at = 0;
    for (const QString& state : states)
        if (at < walk.size() && state == walk[at])
            ++at;
    EXPECT_EQ(at, walk.size()) << "states seen: " << states.join(" | ").toStdString();
    EXPECT_EQ(model->property("heading").toString(), QStringLiteral("TCP ") + server.address());
    EXPECT_EQ(model->property("secondLine").toString(), id + "на связи");
    ASSERT_TRUE(waitFor([&] { return model->property("statsAvailable").toBool(); }));
    EXPECT_NE(model->property("framesText").toString(), "0");
    auto* recent = model->property("recent").value<QAbstractItemModel*>();
    ASSERT_NE(recent, nullptr);
    ASSERT_TRUE(waitFor([&] { return recent->rowCount() == 1; }));
    EXPECT_EQ(recent->data(recent->index(0, 0), Qt::DisplayRole).toString(), server.address());

    // "Отключить" returns to idle with the same heading.
    auto* statusButton = page->findChild<QQuickItem*>(QStringLiteral("statusButton"));
    ASSERT_NE(statusButton, nullptr);
    EXPECT_EQ(model->property("buttonText").toString(), "Отключить");
    bringIntoView(statusButton);
    QTest::qWait(50);
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(statusButton));
    ASSERT_TRUE(waitFor([&] { return session.state() == RadioState::idle; }));
    ASSERT_TRUE(waitFor([&] { return model->property("buttonText").toString() == "Подключить"; }));
    EXPECT_EQ(model->property("secondLine").toString(), "не подключено");
    EXPECT_EQ(model->property("uptimeText").toString(), "—");

    // The journal: the session's lines, following the end.
    ASSERT_TRUE(router.go(QStringLiteral("/connection/journal")));
    QQuickItem* list = nullptr;
    QQuickItem* journalPage = nullptr;
    ASSERT_TRUE(waitFor([&] {
        journalPage = currentPage(root);
        list = journalPage ? journalPage->findChild<QQuickItem*>(QStringLiteral("journalList")) : nullptr;
        return list != nullptr;
    }));
    auto* rows = list->property("model").value<QAbstractItemModel*>();
    ASSERT_NE(rows, nullptr);
    bool sawDisconnect = false;
    for (int i = 0; i < rows->rowCount(); ++i)
        sawDisconnect |= rows->data(rows->index(i, 0), Qt::DisplayRole).toString().endsWith(" Отключено");
    EXPECT_TRUE(sawDisconnect) << "the session's lines are listed";
    // Enough lines to scroll.
    for (int i = 0; i < 80; ++i)
        providers.journalProvider().add(JournalKind::app, QStringLiteral("строка %1").arg(i));
    ASSERT_TRUE(waitFor([&] {
        return list->property("contentHeight").toDouble() > list->height() + 300 && list->property("atYEnd").toBool() &&
               list->property("contentY").toDouble() > 300;
    })) << "the list follows its end";
    EXPECT_TRUE(journalPage->property("follow").toBool());

    // The user flicks the list up by more than 100 px (a drag over the lines selects their text,
    // so the flick is started the way a touchpad's is): following stops.
    const double endY = list->property("contentY").toDouble();
    QMetaObject::invokeMethod(list, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, 900));
    ASSERT_TRUE(waitFor([&] { return !list->property("moving").toBool(); }));
    EXPECT_LE(list->property("contentY").toDouble(), endY - 100);
    EXPECT_FALSE(journalPage->property("follow").toBool()) << "scrolling up turned following off";
    const double contentY = list->property("contentY").toDouble();
    for (int i = 0; i < 10; ++i)
        providers.journalProvider().add(JournalKind::app, QStringLiteral("новая %1").arg(i));
    QTest::qWait(200);
    EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), contentY) << "new lines no longer move the view";
    EXPECT_FALSE(list->property("atYEnd").toBool());
}
