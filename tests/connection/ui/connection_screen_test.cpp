// The connection and journal screens under X with the kit and nothing above it: a typed address
// connects to the fake radio, the status card walks through the link states, the figures and the
// recent card fill, "Отключить" returns to idle, the journal row asks for the journal, and the
// journal follows its end until the user scrolls up.
#include "app/provider_container.h"
#include "connection/ui/connection_context.h"
#include "connection/ui/connection_model.h"
#include "connection/ui/journal_model.h"
#include "core/radio/journal.h"
#include "core/radio/radio_session.h"
#include "core/transport/endpoint.h"
#include "core/transport/mdns_browser.h"
#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_server.h"
#include "report/ui/report_context.h"
#include "report/ui/report_page_model.h"
#include "store/app_database.h"
#include "support/feature_window.h"
#include "support/loopback_avahi.h"
#include "support/memory_secret_store.h"
#include "support/quick_items.h"
#include "support/test_home.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAccessible>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QProcess>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QWheelEvent>

#include <cerrno>
#include <csignal>
#include <functional>

#include <sys/types.h>

void qml_register_types_TarvoltMesh_Connection();
void qml_register_types_TarvoltMesh_Report();

namespace {

using namespace screens;

ProviderContainer::Options inMemorySecrets() {
    ProviderContainer::Options options;
    options.secretStore = std::make_shared<MemorySecretStore>();
    return options;
}

// The application's values with their node database prepared and the connection and report
// screens' contexts over them, as the shell makes them (with the test's backends); the screens'
// modules are registered for the feature window.
struct ConnectionRig {
    explicit ConnectionRig(ConnectionBackends backends)
        : prepared(providers.prepareNodeDb()), connection(providers, std::move(backends)) {
        FeatureWindow::registerModule(qml_register_types_TarvoltMesh_Connection);
        FeatureWindow::registerModule(qml_register_types_TarvoltMesh_Report);
    }
    // Whether the node database is ready.
    bool ready() const {
        return waitFor([this] { return prepared.isFinished(); });
    }

    // The screens of `screen` reach the program through the rig's contexts.
    void attachTo(FeatureWindow& screen) {
        screen.attach(&connection);
        screen.attach(&report);
    }

    ProviderContainer providers{inMemorySecrets()};
    QFuture<void> prepared;
    ConnectionContext connection;
    ReportContext report{providers};
};

// A radio link without serial ports to list.
ConnectionBackends withoutPorts() {
    ConnectionBackends backends;
    backends.listPorts = [] { return QtFuture::makeReadyFuture(QList<SerialPortInfo>()); };
    return backends;
}

// The journal's page in a window of that size over the rig's journal, which `fill` fills before
// the page opens; its list, selection and rows, and the list's line items.
struct JournalScreen {
    JournalScreen(QSize size, const std::function<void(Journal&)>& fill) : rig(withoutPorts()), screen(size) {
        if (!rig.ready()) return;
        fill(rig.providers.journalProvider());
        rig.attachTo(screen);
        page = screen.openAt(QStringLiteral("/connection/journal"), QStringLiteral("TarvoltMesh.Connection"),
                             QStringLiteral("JournalPage"));
        if (!page) return;
        rows = qobject_cast<QAbstractItemModel*>(page->findChild<QObject*>(QStringLiteral("journalModel")));
        selection = page->findChild<QObject*>(QStringLiteral("journalSelection"));
        waitFor([&] {
            list = findItem(page, QStringLiteral("journalList"));
            return list && list->property("count").toInt() == rig.providers.journalProvider().count();
        });
    }

    // Whether the page lists every line of the journal.
    ::testing::AssertionResult open() {
        if (!page) return ::testing::AssertionFailure() << screen.errors().toStdString();
        if (!rows || !selection || !list) return ::testing::AssertionFailure() << "the page has no list";
        const int count = list->property("count").toInt();
        if (count != rig.providers.journalProvider().count())
            return ::testing::AssertionFailure() << "the list shows " << count << " lines";
        return ::testing::AssertionSuccess();
    }
    QString rowText(int row) const { return rows->data(rows->index(row, 0), Qt::DisplayRole).toString(); }
    // The line items the list holds: those it shows and those it keeps for reuse.
    QList<QQuickItem*> lineItems() const {
        QList<QQuickItem*> items;
        for (QQuickItem* item : list->property("contentItem").value<QQuickItem*>()->childItems())
            if (item->objectName() == QLatin1String("journalLine")) items.append(item);
        return items;
    }
    // The line item that shows the row; null while none does.
    QQuickItem* lineItem(int row) const {
        for (QQuickItem* item : lineItems())
            if (item->isVisible() && item->property("index").toInt() == row) return item;
        return nullptr;
    }

    ConnectionRig rig;
    FeatureWindow screen;
    QQuickItem* page = nullptr;
    QQuickItem* list = nullptr;
    QObject* selection = nullptr;
    QAbstractItemModel* rows = nullptr;
};

}  // namespace

TEST(ConnectionScreen, ATypedAddressConnectsAndTheJournalFollowsUntilScrolledUp) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the screens draw on an X display: is Xvfb installed? (the GUI test main starts one)";

    useTemporaryHome();

    FakeRadio radio(6, 0x0C0FFEE0);
    FakeRadioServer server(radio);
    ASSERT_TRUE(server.listen());

    // Network discovery on the page asks the responder on the loopback interface only.
    LoopbackAvahi responder;
    const QString noResponder = responder.start();
    const bool published =
        noResponder.isEmpty() && responder.publish(QStringLiteral("TarvoltScreenRadio"), server.port(),
                                                   {QStringLiteral("shortname=FR"), QStringLiteral("id=!0c0ffee0")});
    ConnectionBackends backends;
    backends.browsers = [] {
        MdnsBrowser::Options options;
        options.interfaces = {QStringLiteral("lo")};
        options.firstQueryInterval = std::chrono::milliseconds(200);
        return std::make_unique<MdnsBrowser>(options);
    };
    backends.listPorts = [] { return QtFuture::makeReadyFuture(QList<SerialPortInfo>()); };

    ConnectionRig rig(backends);
    ASSERT_TRUE(rig.ready());
    ProviderContainer& providers = rig.providers;
    RadioSession& session = providers.radioProvider();

    FeatureWindow screen(QSize(1280, 1000));
    rig.attachTo(screen);
    QQuickWindow& window = screen.window();
    RecordingNavigation& navigation = screen.navigation();
    const QString connectionModule = QStringLiteral("TarvoltMesh.Connection");
    // The program's start location (the shell's tests hold that it starts there).
    QQuickItem* page = screen.openAt(QStringLiteral("/connection"), connectionModule, QStringLiteral("ConnectionPage"));
    ASSERT_NE(page, nullptr) << screen.errors().toStdString();
    QObject* model = nullptr;
    ASSERT_TRUE(waitFor([&] {
        model = page->findChild<QObject*>(QStringLiteral("connectionModel"));
        return model != nullptr;
    }));
    EXPECT_EQ(model->property("heading").toString(), "не подключено");
    EXPECT_EQ(model->property("buttonText").toString(), "");

    QStringList lines;
    QMetaObject::Connection watch = QObject::connect(&session, &RadioSession::changed, &window, [&] {
        const QString line = model->property("secondLine").toString();
        if (lines.isEmpty() || lines.last() != line) lines.append(line);
    });

    // Typing the address and pressing "Подключить".
    auto* field = page->findChild<QQuickItem*>(QStringLiteral("tcpField"));
    auto* button = page->findChild<QQuickItem*>(QStringLiteral("tcpConnectButton"));
    ASSERT_TRUE(field && button);
    bringIntoView(field);
    ASSERT_TRUE(waitForFrames(window));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(field));
    ASSERT_TRUE(waitFor([&] { return field->hasActiveFocus(); }));
    for (const QChar c : server.address()) QTest::keyClick(&window, c.toLatin1());
    EXPECT_EQ(field->property("text").toString(), server.address());
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(button));

    ASSERT_TRUE(waitFor([&] { return session.state() == RadioState::ready; })) << lines.join(" | ").toStdString();
    QObject::disconnect(watch);
    const QString id = QStringLiteral("!0c0ffee0 · ");
    QStringList states;
    for (const QString& line : lines) states.append(line.startsWith(id) ? line.mid(id.size()) : line);
    states.removeDuplicates();
    const QStringList walk{"подключение", "получение конфигурации", "загрузка нод", "на связи"};
    int at = 0;
    for (const QString& state : states)
        if (at < walk.size() && state == walk[at]) ++at;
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
    ASSERT_TRUE(waitForFrames(window));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(statusButton));
    ASSERT_TRUE(waitFor([&] { return session.state() == RadioState::idle; }));
    ASSERT_TRUE(waitFor([&] { return model->property("buttonText").toString() == "Подключить"; }));
    EXPECT_EQ(model->property("secondLine").toString(), "не подключено");
    EXPECT_EQ(model->property("uptimeText").toString(), "—");

    if (qEnvironmentVariableIsSet("SCREEN_DEBUG")) {
        bringIntoView(findItem(page, QStringLiteral("journalRow")));
        ASSERT_TRUE(waitForFrames(window));
        window.grabWindow().save(QStringLiteral("/tmp/connection_bottom.png"));
    }
    // The journal row asks for the journal's page, which the router shows over this one.
    QQuickItem* journalRow = findItem(page, QStringLiteral("journalRow"));
    ASSERT_NE(journalRow, nullptr);
    navigation.clear();
    ASSERT_TRUE(clickAtRest(window, journalRow)) << "the journal row never came to rest";
    ASSERT_TRUE(waitFor([&] { return !navigation.requests().isEmpty(); }));
    EXPECT_EQ(navigation.addresses(RecordingNavigation::Step::replace), QStringList{"/connection/journal"});
    EXPECT_EQ(navigation.requests().size(), 1);

    // The journal: the session's lines, following the end.
    QQuickItem* journalPage =
        screen.openAt(QStringLiteral("/connection/journal"), connectionModule, QStringLiteral("JournalPage"));
    ASSERT_NE(journalPage, nullptr) << screen.errors().toStdString();
    QQuickItem* list = nullptr;
    ASSERT_TRUE(waitFor([&] {
        list = journalPage->findChild<QQuickItem*>(QStringLiteral("journalList"));
        return list != nullptr;
    }));
    auto* rows = qobject_cast<QAbstractItemModel*>(journalPage->findChild<QObject*>(QStringLiteral("journalModel")));
    ASSERT_NE(rows, nullptr);
    bool sawDisconnect = false;
    for (int i = 0; i < rows->rowCount(); ++i)
        sawDisconnect |= rows->data(rows->index(i, 0), Qt::DisplayRole).toString().endsWith(" Отключено");
    EXPECT_TRUE(sawDisconnect) << "the session's lines are listed";
    // Enough lines to scroll.
    for (int i = 0; i < 80; ++i) providers.journalProvider().add(JournalKind::app, QStringLiteral("строка %1").arg(i));
    ASSERT_TRUE(waitFor(
        [&] {
            return list->property("contentHeight").toDouble() > list->height() + 300 &&
                   list->property("atYEnd").toBool() && list->property("contentY").toDouble() > 300;
        },
        20))
        << "the list follows its end: contentY " << list->property("contentY").toDouble() << " contentHeight "
        << list->property("contentHeight").toDouble() << " height " << list->height() << " atYEnd "
        << list->property("atYEnd").toBool() << " originY " << list->property("originY").toDouble();
    EXPECT_TRUE(journalPage->property("follow").toBool());
    // The text lays its new lines out over a few frames: the end is where it stays.
    ASSERT_TRUE(waitFor([&] {
        const double height = list->property("contentHeight").toDouble();
        waitForFrames(window);
        return height == list->property("contentHeight").toDouble() && list->property("atYEnd").toBool();
    })) << "the list does not settle at its end";

    // The user flicks the list up by more than 100 px (a drag over the lines selects their text,
    // so the flick is started the way a touchpad's is): following stops.
    const double endY = list->property("contentY").toDouble();
    QMetaObject::invokeMethod(list, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, 900));
    ASSERT_TRUE(waitFor([&] { return !list->property("moving").toBool(); }));
    EXPECT_LE(list->property("contentY").toDouble(), endY - 100);
    EXPECT_FALSE(journalPage->property("follow").toBool()) << "scrolling up turned following off";
    const double contentY = list->property("contentY").toDouble();
    const double grown = list->property("contentHeight").toDouble();
    for (int i = 0; i < 10; ++i) providers.journalProvider().add(JournalKind::app, QStringLiteral("новая %1").arg(i));
    // Waits for the new lines to be laid out in the list, then for the frames after.
    ASSERT_TRUE(waitFor([&] { return list->property("contentHeight").toDouble() > grown; }));
    ASSERT_TRUE(waitForFrames(window));
    EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), contentY) << "new lines no longer move the view";
    EXPECT_FALSE(list->property("atYEnd").toBool());

    // The bar's actions in order, the report's with the report icon, as the settings tree draws it.
    QStringList hints;
    for (const char* name : {"copyJournal", "sendReport", "clearJournal"}) {
        QQuickItem* action = findItem(journalPage, QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        hints.append(action->property("hint").toString());
    }
    EXPECT_EQ(hints, QStringList({"Копировать", "Отправить отчёт", "Очистить"}));
    EXPECT_EQ(
        QQmlProperty::read(findItem(journalPage, QStringLiteral("sendReport")), QStringLiteral("icon.name")).toString(),
        QStringLiteral("\ue160"));

    // "Следить" by the keyboard: Enter on the chip follows again and goes to the end.
    QQuickItem* followChip = findItem(journalPage, QStringLiteral("followChip"));
    ASSERT_NE(followChip, nullptr);
    EXPECT_FALSE(followChip->property("chosen").toBool());
    followChip->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitFor([&] { return followChip->hasActiveFocus(); }));
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_TRUE(journalPage->property("follow").toBool()) << "Enter on «Следить» turned following on";
    EXPECT_TRUE(followChip->property("chosen").toBool());
    ASSERT_TRUE(waitFor([&] { return list->property("atYEnd").toBool(); })) << "following goes to the end";

    // Dragging the scroll bar up is the user's scrolling too: following stops, new lines stay put.
    QQuickItem* scrollBar = findItem(journalPage, QStringLiteral("journalScrollBar"));
    ASSERT_NE(scrollBar, nullptr);
    const auto handleAt = [&] {
        const double middle = scrollBar->property("position").toDouble() + scrollBar->property("size").toDouble() / 2;
        return scrollBar->mapToScene(QPointF(scrollBar->width() / 2, scrollBar->height() * middle)).toPoint();
    };
    const QPoint grip = handleAt();
    QTest::mousePress(&window, Qt::LeftButton, {}, grip);
    for (int step = 1; step <= 8; ++step) QTest::mouseMove(&window, grip - QPoint(0, 25 * step), 16);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, grip - QPoint(0, 200), 16);
    ASSERT_TRUE(waitFor([&] { return !scrollBar->property("pressed").toBool(); }));
    EXPECT_FALSE(journalPage->property("follow").toBool()) << "dragging the scroll bar up turned following off";
    const double barY = list->property("contentY").toDouble();
    const double barGrown = list->property("contentHeight").toDouble();
    for (int i = 0; i < 5; ++i) providers.journalProvider().add(JournalKind::app, QStringLiteral("ещё %1").arg(i));
    ASSERT_TRUE(waitFor([&] { return list->property("contentHeight").toDouble() > barGrown; }));
    ASSERT_TRUE(waitForFrames(window));
    // (The list puts its content on whole pixels.)
    EXPECT_NEAR(list->property("contentY").toDouble(), barY, 1.0) << "new lines no longer move the view";

    // So are the keys: following again, Home takes the list to its first line and following stops.
    ASSERT_TRUE(clickAtRest(window, followChip));
    EXPECT_TRUE(journalPage->property("follow").toBool());
    ASSERT_TRUE(waitFor([&] { return list->property("atYEnd").toBool(); }));
    list->forceActiveFocus();
    QTest::keyClick(&window, Qt::Key_Home);
    // The first line whole in view, below the list's 4 px of space.
    ASSERT_TRUE(waitFor([&] { return listOffset(list) <= 4; }, 20)) << listOffset(list);
    EXPECT_FALSE(journalPage->property("follow").toBool()) << "the keys scrolled up: following stopped";
    const double keysGrown = list->property("contentHeight").toDouble();
    for (int i = 0; i < 5; ++i) providers.journalProvider().add(JournalKind::app, QStringLiteral("и ещё %1").arg(i));
    ASSERT_TRUE(waitFor([&] { return list->property("contentHeight").toDouble() > keysGrown; }));
    ASSERT_TRUE(waitForFrames(window));
    EXPECT_LE(listOffset(list), 4) << "new lines no longer move the view";

    // The lines are a list whose rows are built as they scroll into view, each line 12-point
    // monospace text (selecting it is the next test's).
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    // The rows the list has built (they hang on its content item).
    const auto builtLines = [&] {
        QList<QQuickItem*> built;
        for (QQuickItem* item : list->property("contentItem").value<QQuickItem*>()->childItems())
            if (item->objectName() == QLatin1String("journalLine") && item->isVisible()) built.append(item);
        return built;
    };
    const auto lineItem = [&](int row) -> QQuickItem* {
        for (QQuickItem* item : builtLines())
            if (item->property("index").toInt() == row) return item;
        return nullptr;
    };
    ASSERT_TRUE(waitFor([&] { return lineItem(0) && lineItem(4); }));
    EXPECT_EQ(lineItem(0)->property("text").toString(), rows->data(rows->index(0, 0), Qt::DisplayRole).toString())
        << "a row shows its line";
    EXPECT_EQ(lineItem(0)->property("font").value<QFont>().pointSize(), 12);
    EXPECT_TRUE(lineItem(0)->property("font").value<QFont>().family().contains("Mono"));
    EXPECT_LT(builtLines().size(), rows->rowCount()) << "every line was built";

    // The report screen from the journal's action: the description stops at 2000 characters.
    QQuickItem* reportPage = screen.openAt(QStringLiteral("/settings/report"), QStringLiteral("TarvoltMesh.Report"),
                                           QStringLiteral("ReportPage"));
    ASSERT_NE(reportPage, nullptr) << screen.errors().toStdString();
    QQuickItem* description = nullptr;
    ASSERT_TRUE(waitFor([&] {
        description = findItem(reportPage, QStringLiteral("reportDescriptionText"));
        return description != nullptr;
    }));
    // The sent view's copy button carries the copy icon.
    QQuickItem* copyNumber = findItem(reportPage, QStringLiteral("copyNumber"));
    ASSERT_NE(copyNumber, nullptr);
    EXPECT_EQ(QQmlProperty::read(copyNumber, QStringLiteral("icon.name")).toString(), QStringLiteral("\ue14d"));
    description->setProperty("text", QString(2001, QLatin1Char('x')));
    EXPECT_EQ(description->property("text").toString().size(), 2000) << "the 2001st character is refused";
    description->setProperty("text", QString(1999, QLatin1Char('y')));
    bringIntoView(description);
    ASSERT_TRUE(waitForFrames(window));
    QMetaObject::invokeMethod(description, "forceActiveFocus");
    ASSERT_TRUE(waitFor([&] { return description->hasActiveFocus(); }));
    description->setProperty("cursorPosition", 1999);
    QTest::keyClick(&window, 'a');
    QTest::keyClick(&window, 'b');
    EXPECT_EQ(description->property("text").toString().size(), 2000) << "typing stops at the limit";

    // The report's journal row pushes the page of the whole tail, which lists the report's lines.
    auto* report = reportPage->findChild<ReportPageModel*>();
    ASSERT_NE(report, nullptr);
    QQuickItem* logRow = nullptr;
    ASSERT_TRUE(waitFor([&] {
        logRow = findItem(reportPage, QStringLiteral("reportLogRow"));
        return logRow && logRow->height() > 0 && report->logLines()->rowCount() > 0;
    }));
    bringIntoView(logRow);
    const qsizetype asked = navigation.requests().size();
    ASSERT_TRUE(clickAtRest(window, logRow)) << "the journal row never came to rest";
    ASSERT_TRUE(waitFor([&] { return navigation.requests().size() > asked; }));
    EXPECT_EQ(navigation.addresses(RecordingNavigation::Step::push).value(0), "/settings/report/log");
    QQuickItem* logPage = screen.openAt(QStringLiteral("/settings/report/log"), QStringLiteral("TarvoltMesh.Report"),
                                        QStringLiteral("ReportLogPage"));
    ASSERT_NE(logPage, nullptr) << screen.errors().toStdString();
    QQuickItem* logList = nullptr;
    ASSERT_TRUE(waitFor([&] {
        logList = findItem(logPage, QStringLiteral("reportLogList"));
        return logList && logList->property("count").toInt() == report->logLines()->rowCount();
    })) << "the pushed page lists the report's lines";
    ASSERT_TRUE(screen.close());

    // Network discovery against the responder: the radio appears in the Wi-Fi card, a tap connects.
    ASSERT_TRUE(published) << "discovery on the page: "
                           << (noResponder.isEmpty() ? std::string("publishing failed") : noResponder.toStdString());
    // Back on the connection page, kept below the others.
    ASSERT_TRUE(screen.close());
    ASSERT_TRUE(screen.close());
    navigation.setLocation(QStringLiteral("/connection"));
    ASSERT_EQ(screen.page(), page);
    ASSERT_TRUE(waitFor([&] { return page->property("visible").toBool() && page->x() == 0 && page->opacity() == 1; }));
    auto* netRow = page->findChild<QQuickItem*>(QStringLiteral("netSearchRow"));
    ASSERT_NE(netRow, nullptr);
    auto* search = netRow->findChild<QQuickItem*>(QStringLiteral("searchButton"));
    ASSERT_NE(search, nullptr);
    bringIntoView(search);
    ASSERT_TRUE(waitForFrames(window));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(search));
    ASSERT_TRUE(waitFor([&] { return model->property("discovering").toBool(); }));
    auto* found = model->property("netNodes").value<QAbstractItemModel*>();
    ASSERT_NE(found, nullptr);
    // Found, with its IPv4 address resolved (until then the row names the announced host).
    ASSERT_TRUE(waitFor(
        [&] {
            return found->rowCount() > 0 &&
                   found->data(found->index(0, 0), ConnectionRowsModel::AddressRole).toString() == server.address();
        },
        30))
        << "the radio was not found";
    EXPECT_EQ(found->data(found->index(0, 0), Qt::DisplayRole).toString(), "FR_fee0");
    QQuickItem* row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        row = findItem(page, QStringLiteral("netRow"));
        return row && row->height() > 0;
    }));
    bringIntoView(row);
    ASSERT_TRUE(waitForFrames(window));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(row));
    ASSERT_TRUE(waitFor([&] { return session.state() == RadioState::ready; }, 30))
        << int(session.state()) << " " << (session.target() ? session.target()->title().toStdString() : "none") << " "
        << found->data(found->index(0, 0), ConnectionRowsModel::AddressRole).toString().toStdString() << " at "
        << centreOf(row).x() << "," << centreOf(row).y();
    EXPECT_EQ(session.target()->title(), "TCP FR_fee0");
    EXPECT_FALSE(model->property("discovering").toBool()) << "discovery stops before connecting";
    EXPECT_EQ(found->rowCount(), 1) << "the rows found stay listed";
}

// The journal's text selected as in a text editor, with the real pointer and keys on the drawn
// page: from a character of one line to a character of another (a drag either way, within one
// line, Shift and a click, Shift and the arrow keys, Ctrl+A); Ctrl+C and the copy menu put exactly
// that text on the clipboard; each line draws its part selected and tells it to a screen reader;
// Esc leaves nothing selected. A drag below the list scrolls it (the user's scrolling: following
// stops), and the span stays right as new lines come.
TEST(ConnectionScreen, TheJournalSelectsAnySpanOfItsText) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the screens draw on an X display: is Xvfb installed? (the GUI test main starts one)";

    useTemporaryHome();
    JournalScreen journalScreen(QSize(900, 700), [](Journal& journal) {
        const JournalKind kinds[] = {JournalKind::app, JournalKind::radio, JournalKind::node, JournalKind::error};
        for (int i = 0; i < 60; ++i)
            journal.add(kinds[i % 4], QStringLiteral("строка %1: пакет от !%2").arg(i).arg(0x1000 + i, 0, 16));
    });
    ASSERT_TRUE(journalScreen.open());
    Journal& journal = journalScreen.rig.providers.journalProvider();
    ASSERT_EQ(journal.count(), 60);
    QQuickWindow& window = journalScreen.screen.window();
    QQuickItem* page = journalScreen.page;
    QQuickItem* list = journalScreen.list;
    const auto rowText = [&](int row) { return journalScreen.rowText(row); };
    const auto linesText = [&](int first, int last) {
        QStringList texts;
        for (int row = first; row <= last; ++row) texts.append(rowText(row));
        return texts.join('\n');
    };
    const auto lineItem = [&](int row) { return journalScreen.lineItem(row); };
    // Home: the cursor at the first character, the list at its top.
    list->forceActiveFocus();
    ASSERT_TRUE(waitFor([&] { return list->hasActiveFocus(); }));
    QTest::keyClick(&window, Qt::Key_Home);
    ASSERT_TRUE(waitFor([&] { return listOffset(list) <= 4 && lineItem(0) && lineItem(12); }, 20));
    ASSERT_TRUE(waitForFrames(window));
    EXPECT_FALSE(page->property("follow").toBool()) << "Home scrolled up: following stopped";

    // The window's point just after the boundary before the character at `column` of the line.
    const auto at = [&](int row, int column) {
        QQuickItem* item = lineItem(row);
        if (!item) {
            ADD_FAILURE() << "line " << row << " is not built";
            return QPoint();
        }
        QVariant box;
        QMetaObject::invokeMethod(item, "positionToRectangle", Q_RETURN_ARG(QVariant, box), Q_ARG(QVariant, column));
        return item->mapToScene(QPointF(box.toRectF().x() + 2, box.toRectF().center().y())).toPoint();
    };
    const auto drag = [&](QPoint from, QPoint to) {
        QTest::mousePress(&window, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 8; ++step) QTest::mouseMove(&window, from + (to - from) * step / 8, 16);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, to, 16);
    };
    QClipboard* clipboard = QGuiApplication::clipboard();
    const auto copied = [&](const QString& expected) {
        clipboard->setText(QStringLiteral("-"));
        QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
        return waitFor([&] { return clipboard->text() == expected; }, 10);
    };

    // Each row reads "HH:mm:ss строка N: …": the time is 8 characters, "строка" begins at 9.
    const struct {
        const char* what;
        std::function<void()> act;
        QString text;
    } cases[] = {
        {"a drag from a character of one line to one of another", [&] { drag(at(1, 9), at(3, 14)); },
         rowText(1).mid(9) + '\n' + rowText(2) + '\n' + rowText(3).left(14)},
        {"a drag within one line", [&] { drag(at(5, 9), at(5, 15)); }, rowText(5).mid(9, 6)},
        {"a drag backwards", [&] { drag(at(8, 12), at(6, 3)); },
         rowText(6).mid(3) + '\n' + rowText(7) + '\n' + rowText(8).left(12)},
        {"a click and Shift and a click",
         [&] {
             QTest::mouseClick(&window, Qt::LeftButton, {}, at(2, 4));
             QTest::mouseClick(&window, Qt::LeftButton, Qt::ShiftModifier, at(4, 10));
         },
         rowText(2).mid(4) + '\n' + rowText(3) + '\n' + rowText(4).left(10)},
        {"Shift+Right and Shift+Down",
         [&] {
             QTest::mouseClick(&window, Qt::LeftButton, {}, at(3, 5));
             for (int i = 0; i < 3; ++i) QTest::keyClick(&window, Qt::Key_Right, Qt::ShiftModifier);
             QTest::keyClick(&window, Qt::Key_Down, Qt::ShiftModifier);
         },
         rowText(3).mid(5) + '\n' + rowText(4).left(8)},
        {"Shift+Left over the line's start",
         [&] {
             QTest::mouseClick(&window, Qt::LeftButton, {}, at(7, 2));
             for (int i = 0; i < 4; ++i) QTest::keyClick(&window, Qt::Key_Left, Qt::ShiftModifier);
         },
         rowText(6).right(1) + '\n' + rowText(7).left(2)},
        {"Ctrl+A", [&] { QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier); }, linesText(0, 59)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_TRUE(list->hasActiveFocus());
        EXPECT_TRUE(copied(c.text)) << clipboard->text().toStdString() << "\nwanted\n" << c.text.toStdString();
    }

    // Each line draws its part of the span selected and tells it: the first line its end, the
    // lines between whole, the last its start.
    drag(at(1, 9), at(3, 14));
    ASSERT_TRUE(waitForFrames(window));
    // The part of each line, the columns its fill spans (−1: to the line's right edge, its line
    // break being selected too).
    const struct {
        int row;
        QString part;
        int from;
        int to;
    } parts[] = {{0, "", 0, 0},
                 {1, rowText(1).mid(9), 9, -1},
                 {2, rowText(2), 0, -1},
                 {3, rowText(3).left(14), 0, 14},
                 {4, "", 0, 0}};
    for (const auto& part : parts) {
        QQuickItem* item = lineItem(part.row);
        ASSERT_NE(item, nullptr);
        const QVariantList boxes = item->property("selectedBoxes").toList();
        ASSERT_EQ(boxes.size(), part.part.isEmpty() ? 0 : 1) << part.row;
        if (!part.part.isEmpty()) {
            const QRectF box = boxes.first().toRectF();
            EXPECT_NEAR(item->mapToScene(box.topLeft()).x(), at(part.row, part.from).x() - 2, 1) << part.row;
            if (part.to < 0)
                EXPECT_NEAR(box.right(), item->width() - 12, 1) << part.row;
            else
                EXPECT_NEAR(item->mapToScene(box.topRight()).x(), at(part.row, part.to).x() - 2, 1) << part.row;
        }
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(item);
        ASSERT_NE(spoken, nullptr);
        EXPECT_EQ(spoken->role(), QAccessible::ListItem);
        EXPECT_EQ(spoken->text(QAccessible::Name), rowText(part.row));
        EXPECT_EQ(spoken->state().selected, !part.part.isEmpty()) << part.row;
        EXPECT_EQ(spoken->text(QAccessible::Description), part.part == rowText(part.row) ? QString() : part.part)
            << part.row;
    }

    // The copy menu, opened by the right button within the span, copies it.
    clipboard->setText(QStringLiteral("-"));
    QTest::mouseClick(&window, Qt::RightButton, {}, at(2, 6));
    QObject* copyMenu = page->findChild<QObject*>(QStringLiteral("journalCopyMenu"));
    ASSERT_NE(copyMenu, nullptr);
    ASSERT_TRUE(waitFor([&] { return copyMenu->property("opened").toBool(); })) << "no copy menu";
    QQuickItem* copyItem = nullptr;
    QMetaObject::invokeMethod(copyMenu, "itemAt", Q_RETURN_ARG(QQuickItem*, copyItem), Q_ARG(int, 0));
    ASSERT_NE(copyItem, nullptr);
    EXPECT_EQ(copyItem->property("text").toString(), "Копировать");
    EXPECT_TRUE(copyItem->isEnabled());
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(copyItem));
    const QString span = rowText(1).mid(9) + '\n' + rowText(2) + '\n' + rowText(3).left(14);
    EXPECT_TRUE(waitFor([&] { return clipboard->text() == span; }, 10)) << clipboard->text().toStdString();
    ASSERT_TRUE(waitFor([&] { return !copyMenu->property("visible").toBool(); }));

    // New lines at the end leave the span on its text.
    list->forceActiveFocus();
    for (int i = 0; i < 5; ++i) journal.add(JournalKind::app, QStringLiteral("новая %1").arg(i));
    ASSERT_TRUE(waitFor([&] { return list->property("count").toInt() == 65; }));
    EXPECT_TRUE(copied(span));

    // Esc: nothing selected, nothing copied.
    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return lineItem(2) && lineItem(2)->property("selectedBoxes").toList().isEmpty(); }));
    clipboard->setText(QStringLiteral("kept"));
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "kept");

    // A drag held below the list scrolls it down, the span growing with it.
    const QPoint below = list->mapToScene(QPointF(list->width() / 2, list->height() + 30)).toPoint();
    const QPoint from = at(2, 9);
    QTest::mousePress(&window, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 8; ++step) QTest::mouseMove(&window, from + (below - from) * step / 8, 16);
    QObject* selection = page->findChild<QObject*>(QStringLiteral("journalSelection"));
    ASSERT_NE(selection, nullptr);
    ASSERT_TRUE(waitFor([&] { return selection->property("lastRow").toInt() == 64; }, 30))
        << "the drag did not scroll to the end: " << selection->property("lastRow").toInt();
    QTest::mouseRelease(&window, Qt::LeftButton, {}, below, 16);
    ASSERT_TRUE(waitFor([&] { return list->property("atYEnd").toBool(); }));
    EXPECT_TRUE(page->property("follow").toBool()) << "the drag's scrolling is the user's: at the end it follows";
    EXPECT_TRUE(copied(rowText(2).mid(9) + '\n' + linesText(3, 64))) << "below the last line: to its end";
}

// The journal's lines are plain text items, as cheap to draw as any label: no text document each,
// and the items of lines that scroll out of view show the lines that scroll in. Paging through
// 400 lines with the keys makes about a screenful of items, not one for each line.
TEST(ConnectionScreen, TheJournalsLinesArePlainTextItemsReusedAsTheListScrolls) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the screens draw on an X display: is Xvfb installed? (the GUI test main starts one)";

    useTemporaryHome();
    const int lines = 400;
    JournalScreen journalScreen(QSize(900, 700), [](Journal& journal) {
        for (int i = 0; i < lines; ++i)
            journal.add(i % 2 ? JournalKind::radio : JournalKind::node,
                        i % 7 ? QStringLiteral("!%1 → ^all TEXT_MESSAGE_APP: строка %2").arg(0x1000 + i, 8, 16).arg(i)
                              : QStringLiteral("DEBUG [Router] Received routing from=0x%1, id=0x5f3e2a11, portnum=5, "
                                               "payloadlen=2, hop_limit=3, hop_start=3, via MQTT=0, rx_snr=6.25")
                                    .arg(0x1000 + i, 8, 16));
    });
    ASSERT_TRUE(journalScreen.open());
    QQuickWindow& window = journalScreen.screen.window();
    QQuickItem* list = journalScreen.list;
    QObject* selection = journalScreen.selection;
    const auto lineItems = [&] { return journalScreen.lineItems(); };
    // Each line item met for the first time is marked and counted, and those that are no plain
    // text item or hold a text document.
    int made = 0;
    int rich = 0;
    const auto meet = [&] {
        for (QQuickItem* item : lineItems()) {
            if (item->property("metBefore").isValid()) continue;
            item->setProperty("metBefore", true);
            ++made;
            if (!item->inherits("QQuickText") || !item->findChildren<QTextDocument*>().isEmpty()) ++rich;
        }
    };
    ASSERT_TRUE(waitFor([&] { return !lineItems().isEmpty(); }));
    list->forceActiveFocus();
    ASSERT_TRUE(waitFor([&] { return list->hasActiveFocus(); }));
    QTest::keyClick(&window, Qt::Key_Home);
    ASSERT_TRUE(waitFor([&] { return listOffset(list) <= 4; }, 20));
    ASSERT_TRUE(waitForFrames(window));
    meet();
    const int screenful = made;
    ASSERT_GT(screenful, 10);

    // PageDown to the last line, each page drawn.
    for (int press = 0; press < lines && selection->property("currentRow").toInt() < lines - 1; ++press) {
        QTest::keyClick(&window, Qt::Key_PageDown);
        ASSERT_TRUE(waitForFrames(window, 1));
        meet();
    }
    ASSERT_EQ(selection->property("currentRow").toInt(), lines - 1) << "PageDown did not reach the last line";
    EXPECT_EQ(rich, 0) << "line items that are no plain text item or hold a text document, of " << made;
    EXPECT_LE(made, 2 * screenful) << "the list made " << made << " line items for " << lines << " lines, " << screenful
                                   << " at a time";
    EXPECT_LE(lineItems().size(), 2 * screenful) << "line items left behind by the scroll";
}

// A point of a line is turned into the column a text editor would give it, from the line's own
// layout: the pointer puts the cursor there. Each case clicks a point of a line (in character
// widths from the start of its text, and its row of text) on a window where the long line wraps;
// the characters of the monospace font are all one width, an emoji and a letter with a combining
// mark are one character each.
TEST(ConnectionScreen, ThePointerFindsTheColumnUnderItInTheJournalsLines) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the screens draw on an X display: is Xvfb installed? (the GUI test main starts one)";

    useTemporaryHome();
    // After its time and a blank (9 characters): a short line, one of words that wraps twice at
    // 500 px, one with an emoji (a surrogate pair), one with a letter and a combining mark.
    const QString wrapped = QStringLiteral("слово ").repeated(20);
    JournalScreen journalScreen(QSize(500, 700), [&](Journal& journal) {
        journal.add(JournalKind::app, QStringLiteral("коротко"));
        journal.add(JournalKind::radio, wrapped);
        journal.add(JournalKind::node, QStringLiteral("ab😀cd"));
        journal.add(JournalKind::error, QStringLiteral("xe\u0301y"));
    });
    ASSERT_TRUE(journalScreen.open());
    QQuickWindow& window = journalScreen.screen.window();
    QObject* selection = journalScreen.selection;
    const int first = journalScreen.rig.providers.journalProvider().count() - 4;
    const auto lineItem = [&](int row) { return journalScreen.lineItem(row); };
    ASSERT_TRUE(waitFor([&] { return lineItem(first) && lineItem(first + 3); }));
    ASSERT_TRUE(waitForFrames(window));
    QQuickItem* wrappedItem = lineItem(first + 1);
    ASSERT_EQ(wrappedItem->property("lineCount").toInt(), 3) << "the long line wraps twice";
    const QFont font = wrappedItem->property("font").value<QFont>();
    const double advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('x'));
    const double rowHeight = wrappedItem->property("contentHeight").toDouble() / 3;
    // At 500 px, 476 px of text: the first row holds the time, a blank and the words whose letters
    // fit (6 characters a word, its blank may hang past the edge).
    const int perRow = int((500 - 24) / advance);
    const int secondRow = 9 + (perRow - 8) / 6 * 6;
    const double emojiWidth = QFontMetricsF(font).horizontalAdvance(QStringLiteral("😀"));

    const struct {
        const char* what;
        int line;
        double x;    // from the text's start, in character widths
        int row;     // of the line's text
        int column;  // −1: the line's end
    } cases[] = {
        {"before the text (in the line's margin)", 0, -0.8, 0, 0},
        {"on the left half of a character", 0, 9.3, 0, 9},
        {"on its right half", 0, 9.7, 0, 10},
        {"after the end of a short line", 0, 40, 0, 16},
        {"on the wrapped second row", 1, 2.2, 1, secondRow + 2},
        {"past the end of the wrapped first row", 1, 46, 0, secondRow - 1},
        {"past the end of the last row", 1, 46, 2, -1},
        {"on the emoji's left half", 2, 11 + 0.25 * emojiWidth / advance, 0, 11},
        {"on the emoji's right half", 2, 11 + 0.75 * emojiWidth / advance, 0, 13},
        {"after the emoji", 2, 0.3 + 11 + emojiWidth / advance, 0, 13},
        {"on a letter with a combining mark, right half", 3, 10.8, 0, 12},
        {"on its left half", 3, 10.2, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QQuickItem* item = lineItem(first + c.line);
        ASSERT_NE(item, nullptr);
        const QPointF point(12 + c.x * advance, (c.row + 0.5) * rowHeight);
        QTest::mouseClick(&window, Qt::LeftButton, {}, item->mapToScene(point).toPoint());
        ASSERT_TRUE(waitFor([&] { return selection->property("currentRow").toInt() == first + c.line; }, 10));
        EXPECT_EQ(selection->property("currentColumn").toInt(),
                  c.column >= 0 ? c.column : int(item->property("text").toString().size()));
    }

    // The fill of a whole line covers its text's rows as the item draws them, from its first row's
    // top to its last row's bottom, to the right edge.
    for (const int line : {0, 1, 2}) {
        SCOPED_TRACE(line);
        QQuickItem* item = lineItem(first + line);
        ASSERT_NE(item, nullptr);
        QMetaObject::invokeMethod(selection, "press", Q_ARG(int, first + line), Q_ARG(int, 0), Q_ARG(bool, false));
        QMetaObject::invokeMethod(selection, "dragTo", Q_ARG(int, first + line + 1), Q_ARG(int, 0));
        QVariantList boxes;
        ASSERT_TRUE(waitFor([&] {
            boxes = item->property("selectedBoxes").toList();
            return !boxes.isEmpty();
        }));
        const int rows = item->property("lineCount").toInt();
        ASSERT_EQ(boxes.size(), std::min(rows, 3));
        EXPECT_NEAR(boxes.first().toRectF().top(), 0, 0.5);
        EXPECT_NEAR(boxes.last().toRectF().bottom(), item->property("contentHeight").toDouble(), 0.5);
        EXPECT_NEAR(boxes.last().toRectF().right(), item->width() - 12, 0.5);
        EXPECT_NEAR(boxes.first().toRectF().left(), 12, 0.5);
    }
}

// The page's first frame, at the sizes the program is drawn at and at one that holds the whole
// page: the sections below the view are made only after it, the frame shows exactly what the page
// shows once everything is made, and Tab then walks the whole page from top to bottom.
TEST(ConnectionScreen, TheFirstFrameShowsWhatTheWholePageShows) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the screens draw on an X display: is Xvfb installed? (the GUI test main starts one)";

    useTemporaryHome();
    ConnectionBackends backends;
    backends.listPorts = [] {
        return QtFuture::makeReadyFuture(QList<SerialPortInfo>{
            {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("CP2102"), QStringLiteral("ttyUSB0")}});
    };
    ConnectionRig rig(backends);
    ASSERT_TRUE(rig.ready());
    const QString module = QStringLiteral("TarvoltMesh.Connection");

    struct Case {
        const char* name;
        QSize size;
        bool journalInView;
    };
    const Case cases[] = {
        {"wide", QSize(1280, 720), false},
        {"narrow", QSize(420, 860), true},
        {"narrow and low", QSize(420, 640), false},
        {"tall", QSize(1280, 1400), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeatureWindow screen(c.size);
        rig.attachTo(screen);
        QQuickWindow& window = screen.window();
        // A page first, so that the one under test comes into a window that is shown and draws.
        QQuickItem* before = screen.openAt(QStringLiteral("/connection"), module, QStringLiteral("ConnectionPage"));
        ASSERT_NE(before, nullptr) << screen.errors().toStdString();
        ASSERT_TRUE(waitFor([&] { return before->property("drawn").toBool(); }));

        QQuickItem* page = screen.openAt(QStringLiteral("/connection"), module, QStringLiteral("ConnectionPage"));
        ASSERT_NE(page, nullptr) << screen.errors().toStdString();
        ASSERT_FALSE(page->property("drawn").toBool());
        // Drawn as the window's next frame is (a grab is not one of its frames).
        const QImage first = window.grabWindow();
        ASSERT_FALSE(page->property("drawn").toBool());
        EXPECT_NE(findItem(page, QStringLiteral("tcpField")), nullptr) << "the Wi-Fi section is in view";
        EXPECT_EQ(findItem(page, QStringLiteral("journalRow")) != nullptr, c.journalInView);
        for (const char* hidden : {"autoReconnectSwitch", "framesMetric", "statusButton"})
            EXPECT_EQ(findItem(page, QString::fromLatin1(hidden)), nullptr) << hidden << " is hidden without a radio";

        window.update();
        ASSERT_TRUE(waitFor([&] {
            return page->property("drawn").toBool() && findItem(page, QStringLiteral("journalRow")) &&
                   findItem(page, QStringLiteral("autoReconnectSwitch")) &&
                   findItem(page, QStringLiteral("framesMetric")) && findItem(page, QStringLiteral("statusButton"));
        })) << "the rest of the page is made after the first frame";
        ASSERT_TRUE(waitForFrames(window));
        const QImage whole = window.grabWindow();
        ASSERT_EQ(first.size(), whole.size());
        int differing = 0;
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x) differing += first.pixel(x, y) != whole.pixel(x, y);
        EXPECT_EQ(differing, 0) << "pixels the first frame drew otherwise";

        // Tab from the top reaches the controls of every section in the order they stand.
        QQuickItem* content = nullptr;
        for (QQuickItem* item : page->findChildren<QQuickItem*>())
            if (item->inherits("QQuickFlickable")) {
                content = item->property("contentItem").value<QQuickItem*>();
                break;
            }
        ASSERT_NE(content, nullptr);
        page->forceActiveFocus();
        QList<QQuickItem*> seen;
        QStringList reached;
        double lastY = -1;
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(&window, Qt::Key_Tab);
            QQuickItem* item = window.activeFocusItem();
            if (!item || !page->isAncestorOf(item)) continue;
            if (seen.contains(item)) break;
            seen.append(item);
            QString name;
            for (QQuickItem* up = item; name.isEmpty() && up && up != page; up = up->parentItem())
                name = up->objectName();
            reached.append(name);
            const double y = item->mapToItem(content, QPointF()).y();
            EXPECT_GE(y, lastY) << name.toStdString() << " stands above the control before it";
            lastY = y;
        }
        const QStringList order{"autoConnectSwitch", "searchButton", "tcpField", "tcpConnectButton",
                                "searchButton",      "searchButton", "portRow",  "journalRow"};
        EXPECT_EQ(reached, order) << reached.join(", ").toStdString();
    }
}

// On a narrow window the card's second line wraps rather than cutting the state short: a radio
// that takes the link but never answers keeps the card on "получение конфигурации".
TEST(ConnectionScreen, TheStatusLineWrapsOnANarrowCard) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the screens draw on an X display: is Xvfb installed? (the GUI test main starts one)";

    useTemporaryHome();
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = silent.nextPendingConnection()) held.append(socket);
    });
    ConnectionBackends backends;
    backends.listPorts = [] { return QtFuture::makeReadyFuture(QList<SerialPortInfo>()); };
    ConnectionRig rig(backends);
    ASSERT_TRUE(rig.ready());
    RadioSession& session = rig.providers.radioProvider();
    session.setAutoReconnect(false);

    FeatureWindow screen(QSize(420, 860));
    rig.attachTo(screen);
    QQuickWindow& window = screen.window();
    QQuickItem* page = screen.openAt(QStringLiteral("/connection"), QStringLiteral("TarvoltMesh.Connection"),
                                     QStringLiteral("ConnectionPage"));
    ASSERT_NE(page, nullptr) << screen.errors().toStdString();
    (void)session.connectTo(Endpoint(EndpointKind::tcp, QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()),
                                     QStringLiteral("Молчащее радио"))
                                .toTarget());
    ASSERT_TRUE(waitFor([&] { return session.state() == RadioState::configuring; }));
    QQuickItem* line = nullptr;
    QQuickItem* button = nullptr;
    ASSERT_TRUE(waitFor([&] {
        line = findItem(page, QStringLiteral("statusLine"));
        button = findItem(page, QStringLiteral("statusButton"));
        return line && button && line->isVisible() && button->isVisible() &&
               line->property("text").toString() == QStringLiteral("получение конфигурации");
    })) << "the card does not show the configuration's wait";
    ASSERT_TRUE(waitForFrames(window));
    EXPECT_FALSE(line->property("truncated").toBool()) << "the state is cut short";
    EXPECT_LE(line->property("contentWidth").toDouble(), line->width() + 0.5);
    // Beside the button, not under it.
    EXPECT_LE(line->mapToScene(QPointF(line->width(), 0)).x(), button->mapToScene(QPointF(0, 0)).x());
    (void)session.disconnectRadio(true);
    qDeleteAll(held);
}
