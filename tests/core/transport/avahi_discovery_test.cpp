// Network discovery against a real DNS-SD responder: a private avahi-daemon limited to the
// loopback interface, on a system bus of its own when none runs. The test starts what it
// needs and stops exactly that again; it is skipped only when avahi-daemon cannot start.
#include "core/transport/mdns_browser.h"
#include "core/transport/net_discovery.h"

#include "core/transport/fakes/future_wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/types.h>
#include <cerrno>
#include <csignal>
#include <memory>

using namespace std::chrono_literals;

namespace {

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

// Waits until the process has written `text` (or has ended).
bool waitForOutput(QProcess& process, QByteArray& output, const QByteArray& text, int guardMs = 15000) {
    return waitUntil(
               [&] {
                   output += process.readAll();
                   return output.contains(text) || process.state() == QProcess::NotRunning;
               },
               guardMs) &&
           output.contains(text);
}

void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
    }
}

class AvahiDiscoveryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        _skipReason.clear();
        const QString daemon = findTool(QStringLiteral("avahi-daemon"));
        const QString publish = findTool(QStringLiteral("avahi-publish"));
        const QString bus = findTool(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || publish.isEmpty() || bus.isEmpty()) {
            _skipReason =
                QStringLiteral("avahi-daemon cannot start: avahi-daemon, avahi-publish or dbus-daemon is missing");
            return;
        }

        if (!busRuns()) {
            if (QFile::exists(busPidFile) && !alive(pidIn(busPidFile))) QFile::remove(busPidFile);
            QProcess start;
            start.start(bus, {QStringLiteral("--system"), QStringLiteral("--fork"), QStringLiteral("--print-pid")});
            start.waitForFinished(10000);
            _busPid = start.readAllStandardOutput().trimmed().toLongLong();
            if (start.exitCode() != 0 || !waitUntil(busRuns, 5000)) {
                _skipReason = QStringLiteral("avahi-daemon cannot start: no system bus (%1)")
                                  .arg(QString::fromLocal8Bit(start.readAllStandardError()).trimmed());
                return;
            }
        }

        if (QFile::exists(avahiPidFile)) {
            const qint64 other = pidIn(avahiPidFile);
            if (alive(other)) {
                _skipReason = QStringLiteral("avahi-daemon cannot start: another one runs (pid %1)").arg(other);
                return;
            }
            QFile::remove(avahiPidFile);
        }

        _dir = std::make_unique<QTemporaryDir>();
        const QString config = _dir->filePath(QStringLiteral("avahi-daemon.conf"));
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        file.write(
            "[server]\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=lo\nenable-dbus=yes\n"
            "ratelimit-interval-usec=1000000\nratelimit-burst=1000\n"
            "[wide-area]\nenable-wide-area=no\n"
            "[publish]\npublish-hinfo=no\npublish-workstation=no\n");
        file.close();

        _avahi = std::make_unique<QProcess>();
        _avahi->setProcessChannelMode(QProcess::MergedChannels);
        _avahi->start(daemon,
                      {QStringLiteral("-f"), config, QStringLiteral("--no-drop-root"), QStringLiteral("--no-chroot")});
        QByteArray output;
        if (!waitForOutput(*_avahi, output, "Server startup complete")) {
            stop(*_avahi);
            _skipReason = QStringLiteral("avahi-daemon cannot start: %1").arg(QString::fromLocal8Bit(output).trimmed());
        }
    }

    static void TearDownTestSuite() {
        if (_publish) stop(*_publish);
        _publish.reset();
        if (_avahi) stop(*_avahi);
        _avahi.reset();
        if (_busPid > 0) {
            ::kill(pid_t(_busPid), SIGTERM);
            waitUntil([] { return !alive(_busPid); }, 5000);
            if (pidIn(busPidFile) == _busPid) QFile::remove(busPidFile);
            _busPid = 0;
        }
        _dir.reset();
    }

    void SetUp() override {
        if (!_skipReason.isEmpty()) GTEST_SKIP() << _skipReason.toStdString();
        if (!_publish || _publish->state() == QProcess::NotRunning) startPublishing();
    }

    static void startPublishing() {
        _publish = std::make_unique<QProcess>();
        _publish->setProcessChannelMode(QProcess::MergedChannels);
        _publish->start(findTool(QStringLiteral("avahi-publish")),
                        {QStringLiteral("-s"), QStringLiteral("TestRadio"), QStringLiteral("_durazodaze._tcp"),
                         QStringLiteral("4403"), QStringLiteral("shortname=AB"), QStringLiteral("id=!12345678")});
        QByteArray output;
        ASSERT_TRUE(waitForOutput(*_publish, output, "Established under name")) << output.toStdString();
    }

    static std::unique_ptr<DnsSdBrowser> loopbackBrowser(bool listen) {
        MdnsBrowser::Options options;
        options.interfaces = {QStringLiteral("lo")};
        options.listen = listen;
        options.firstQueryInterval = 200ms;
        return std::make_unique<MdnsBrowser>(options);
    }

    static const NetNode& expected() {
        static const NetNode node{QStringLiteral("AB_5678"), QStringLiteral("127.0.0.1"), 4403};
        return node;
    }

    static inline QString _skipReason;
    static inline qint64 _busPid = 0;
    static inline std::unique_ptr<QTemporaryDir> _dir;
    static inline std::unique_ptr<QProcess> _avahi;
    static inline std::unique_ptr<QProcess> _publish;
};

}  // namespace

TEST_F(AvahiDiscoveryTest, FindsThePublishedRadioOnPort5353) {
    MdnsBrowser* made = nullptr;
    NetDiscovery discovery([&made] {
        auto browser = loopbackBrowser(true);
        made = static_cast<MdnsBrowser*>(browser.get());
        return browser;
    });
    QList<NetNode> nodes;
    const QFuture<void> started = discovery.start([&nodes](const QList<NetNode>& found) { nodes = found; });
    ASSERT_TRUE(waitForFuture(started));
    ASSERT_EQ(futureErrorText(started), QString());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isListeningOnPort());
    ASSERT_TRUE(waitUntil([&nodes] { return nodes.contains(expected()); }, 20000)) << "found: " << nodes.size();
    ASSERT_TRUE(waitForFuture(discovery.stop()));
}

TEST_F(AvahiDiscoveryTest, FindsItAskingFromAPortOfItsOwn) {
    NetDiscovery discovery([] { return loopbackBrowser(false); });
    QList<NetNode> nodes;
    ASSERT_TRUE(waitForFuture(discovery.start([&nodes](const QList<NetNode>& found) { nodes = found; })));
    ASSERT_TRUE(waitUntil([&nodes] { return nodes.contains(expected()); }, 20000)) << "found: " << nodes.size();
    ASSERT_TRUE(waitForFuture(discovery.stop()));
}

TEST_F(AvahiDiscoveryTest, WithdrawnRadioDisappears) {
    NetDiscovery discovery([] { return loopbackBrowser(true); });
    QList<NetNode> nodes;
    ASSERT_TRUE(waitForFuture(discovery.start([&nodes](const QList<NetNode>& found) { nodes = found; })));
    ASSERT_TRUE(waitUntil([&nodes] { return nodes.contains(expected()); }, 20000));
    stop(*_publish);  // avahi withdraws the service with a goodbye
    EXPECT_TRUE(waitUntil([&nodes] { return !nodes.contains(expected()); }, 20000));
    ASSERT_TRUE(waitForFuture(discovery.stop()));
}
