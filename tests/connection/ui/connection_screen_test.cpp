// The connection and journal screens in the running program under X: the program starts on
// "/connection", a typed address connects to the fake radio, the status card walks through the
// link states, the figures and the recent card fill, "Отключить" returns to idle, and the journal
// follows its end until the user scrolls up.
#include "app/provider_container.h"
#include "connection/ui/connection_model.h"
#include "core/radio/journal.h"
#include "core/radio/radio_session.h"
#include "core/transport/mdns_browser.h"
#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_server.h"
#include "shell/app_main.h"
#include "shell/app_router.h"
#include "shell/shell_services.h"
#include "store/app_database.h"
#include "support/app_window.h"
#include "support/quick_items.h"
#include "support/test_home.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <iostream>

#include <cerrno>
#include <csignal>
#include <functional>

#include <sys/types.h>

namespace {

using namespace screens;

QPoint centreOf(QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); }

// Scrolls the page's flickable so that the item is in view.
void bringIntoView(QQuickItem* item) {
    for (QQuickItem* parent = item->parentItem(); parent; parent = parent->parentItem()) {
        if (parent->inherits("QQuickFlickable")) {
            const QPointF inContent =
                item->mapToItem(parent->property("contentItem").value<QQuickItem*>(), QPointF(0, 0));
            const double maxY = std::max(0.0, parent->property("contentHeight").toDouble() - parent->height());
            parent->setProperty("contentY", std::clamp(inContent.y() - 100, 0.0, maxY));
            return;
        }
    }
}

// ---- A DNS-SD responder on the loopback interface: a private avahi-daemon, on a system bus of
// its own when none runs. Only what the test started is stopped again.

const QString busSocket = QStringLiteral("/run/dbus/system_bus_socket");
const QString busPidFile = QStringLiteral("/run/dbus/pid");
const QString avahiPidFile = QStringLiteral("/run/avahi-daemon/pid");

QString findTool(const QString& name) {
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(
            name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")});
    return path;
}

bool alive(qint64 pid) { return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM); }

qint64 pidIn(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return f.readAll().trimmed().toLongLong();
}

bool busRuns() {
    QLocalSocket socket;
    socket.connectToServer(busSocket);
    return socket.waitForConnected(1000);
}

bool waitForOutput(QProcess& process, QByteArray& output, const QByteArray& text) {
    return waitFor(
               [&] {
                   output += process.readAll();
                   return output.contains(text) || process.state() == QProcess::NotRunning;
               },
               15) &&
           output.contains(text);
}

void stopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
    }
}

class LoopbackResponder {
public:
    // Starts the responder; the reason it could not, or "".
    QString start() {
        const QString daemon = findTool(QStringLiteral("avahi-daemon"));
        const QString bus = findTool(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || bus.isEmpty() || findTool(QStringLiteral("avahi-publish")).isEmpty())
            return QStringLiteral("avahi-daemon, avahi-publish or dbus-daemon is missing");
        if (!busRuns()) {
            if (QFile::exists(busPidFile) && !alive(pidIn(busPidFile))) QFile::remove(busPidFile);
            QProcess start;
            start.start(bus, {QStringLiteral("--system"), QStringLiteral("--fork"), QStringLiteral("--print-pid")});
            start.waitForFinished(10000);
            _busPid = start.readAllStandardOutput().trimmed().toLongLong();
            if (start.exitCode() != 0 || !waitFor(busRuns, 5)) return QStringLiteral("no system bus");
        }
        if (QFile::exists(avahiPidFile)) {
            if (alive(pidIn(avahiPidFile))) return QStringLiteral("another avahi-daemon runs");
            QFile::remove(avahiPidFile);
        }
        const QString config = _dir.filePath(QStringLiteral("avahi-daemon.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) return QStringLiteral("no configuration file");
        file.write(
            "[server]\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=lo\nenable-dbus=yes\n"
            "ratelimit-interval-usec=1000000\nratelimit-burst=1000\n"
            "[wide-area]\nenable-wide-area=no\n"
            "[publish]\npublish-hinfo=no\npublish-workstation=no\n");
        file.close();
        _avahi.setProcessChannelMode(QProcess::MergedChannels);
        _avahi.start(daemon,
                     {QStringLiteral("-f"), config, QStringLiteral("--no-drop-root"), QStringLiteral("--no-chroot")});
        QByteArray output;
        if (!waitForOutput(_avahi, output, "Server startup complete")) {
            stopProcess(_avahi);
            return QString::fromLocal8Bit(output).trimmed();
        }
        return {};
    }

    bool publish(quint16 port) {
        _publish.setProcessChannelMode(QProcess::MergedChannels);
        _publish.start(findTool(QStringLiteral("avahi-publish")),
                       {QStringLiteral("-s"), QStringLiteral("TarvoltScreenRadio"), QStringLiteral("_durazodaze._tcp"),
                        QString::number(port), QStringLiteral("shortname=FR"), QStringLiteral("id=!0c0ffee0")});
        QByteArray output;
        return waitForOutput(_publish, output, "Established under name");
    }

    ~LoopbackResponder() {
        stopProcess(_publish);
        stopProcess(_avahi);
        if (_busPid > 0) {
            ::kill(pid_t(_busPid), SIGTERM);
            waitFor([this] { return !alive(_busPid); }, 5);
            if (pidIn(busPidFile) == _busPid) QFile::remove(busPidFile);
        }
    }

private:
    QTemporaryDir _dir;
    QProcess _avahi;
    QProcess _publish;
    qint64 _busPid = 0;
};

}  // namespace

TEST(ConnectionScreen, ATypedAddressConnectsAndTheJournalFollowsUntilScrolledUp) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "the screens draw on an X display: run the tests under xvfb-run";

    useTemporaryHome();

    FakeRadio radio(6, 0x0C0FFEE0);
    FakeRadioServer server(radio);
    ASSERT_TRUE(server.listen());

    // Network discovery on the page asks the responder on the loopback interface only.
    LoopbackResponder responder;
    const QString noResponder = responder.start();
    const bool published = noResponder.isEmpty() && responder.publish(server.port());
    ConnectionBackends backends;
    backends.browsers = [] {
        MdnsBrowser::Options options;
        options.interfaces = {QStringLiteral("lo")};
        options.firstQueryInterval = std::chrono::milliseconds(200);
        return std::make_unique<MdnsBrowser>(options);
    };
    backends.listPorts = [] { return QtFuture::makeReadyFuture(QList<SerialPortInfo>()); };
    ConnectionModel::setBackends(backends);

    AppWindow app;
    ASSERT_TRUE(app.show(QSize(1280, 1000)));
    QQuickWindow& window = app.window;
    QQuickItem* root = app.root();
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
        if (lines.isEmpty() || lines.last() != line) lines.append(line);
    });

    // Typing the address and pressing "Подключить".
    auto* field = page->findChild<QQuickItem*>(QStringLiteral("tcpField"));
    auto* button = page->findChild<QQuickItem*>(QStringLiteral("tcpConnectButton"));
    ASSERT_TRUE(field && button);
    bringIntoView(field);
    QTest::qWait(50);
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
    QTest::qWait(50);
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(statusButton));
    ASSERT_TRUE(waitFor([&] { return session.state() == RadioState::idle; }));
    ASSERT_TRUE(waitFor([&] { return model->property("buttonText").toString() == "Подключить"; }));
    EXPECT_EQ(model->property("secondLine").toString(), "не подключено");
    EXPECT_EQ(model->property("uptimeText").toString(), "—");

    if (qEnvironmentVariableIsSet("SCREEN_DEBUG")) {
        bringIntoView(findItem(page, QStringLiteral("journalRow")));
        QTest::qWait(100);
        window.grabWindow().save(QStringLiteral("/tmp/connection_bottom.png"));
    }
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
    for (int i = 0; i < 80; ++i) providers.journalProvider().add(JournalKind::app, QStringLiteral("строка %1").arg(i));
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
    for (int i = 0; i < 10; ++i) providers.journalProvider().add(JournalKind::app, QStringLiteral("новая %1").arg(i));
    QTest::qWait(200);
    EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), contentY) << "new lines no longer move the view";
    EXPECT_FALSE(list->property("atYEnd").toBool());

    // The report screen from the journal's action: the description stops at 2000 characters.
    ASSERT_TRUE(router.go(QStringLiteral("/settings/report")));
    QQuickItem* description = nullptr;
    ASSERT_TRUE(waitFor([&] {
        QQuickItem* reportPage = currentPage(root);
        description = reportPage ? findItem(reportPage, QStringLiteral("reportDescriptionText")) : nullptr;
        return description != nullptr;
    }));
    description->setProperty("text", QString(2001, QLatin1Char('x')));
    EXPECT_EQ(description->property("text").toString().size(), 2000) << "the 2001st character is refused";
    description->setProperty("text", QString(1999, QLatin1Char('y')));
    bringIntoView(description);
    QTest::qWait(100);
    QMetaObject::invokeMethod(description, "forceActiveFocus");
    ASSERT_TRUE(waitFor([&] { return description->hasActiveFocus(); }));
    description->setProperty("cursorPosition", 1999);
    QTest::keyClick(&window, 'a');
    QTest::keyClick(&window, 'b');
    EXPECT_EQ(description->property("text").toString().size(), 2000) << "typing stops at the limit";

    // Network discovery against the responder: the radio appears in the Wi-Fi card, a tap connects.
    if (!published) {
        std::cout << "[  SKIPPED ] discovery on the page: avahi-daemon cannot start: "
                  << (noResponder.isEmpty() ? std::string("publishing failed") : noResponder.toStdString())
                  << std::endl;
        return;
    }
    ASSERT_TRUE(router.go(QStringLiteral("/connection")));
    ASSERT_TRUE(waitFor([&] { return currentPage(root) == page; }));
    // The journal's page leaves with a transition; the press waits for it.
    ASSERT_TRUE(waitFor([&] { return page->property("visible").toBool() && page->x() == 0 && page->opacity() == 1; }));
    QTest::qWait(500);
    auto* netRow = page->findChild<QQuickItem*>(QStringLiteral("netSearchRow"));
    ASSERT_NE(netRow, nullptr);
    auto* search = netRow->findChild<QQuickItem*>(QStringLiteral("searchButton"));
    ASSERT_NE(search, nullptr);
    bringIntoView(search);
    QTest::qWait(50);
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
    QTest::qWait(50);
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(row));
    ASSERT_TRUE(waitFor([&] { return session.state() == RadioState::ready; }, 30))
        << int(session.state()) << " " << (session.target() ? session.target()->title().toStdString() : "none") << " "
        << found->data(found->index(0, 0), ConnectionRowsModel::AddressRole).toString().toStdString() << " at "
        << centreOf(row).x() << "," << centreOf(row).y();
    EXPECT_EQ(session.target()->title(), "TCP FR_fee0");
    EXPECT_FALSE(model->property("discovering").toBool()) << "discovery stops before connecting";
    EXPECT_EQ(found->rowCount(), 1) << "the rows found stay listed";
}
