/*
 * Brings up avahi-daemon bound to the loopback interface, first starting a system bus if nobody
 * answers on its socket, and publishes through a separate avahi-publish process. Readiness is read
 * from what these tools print, so each wait ends on an expected text or on the process ending.
 * start() must succeed before publish() can; the destructor takes things down in reverse, as the
 * daemon needs the bus and the publisher needs the daemon.
 */
#include "support/loopback_avahi.h"

#include "support/quick_items.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <sys/types.h>
#include <cerrno>
#include <csignal>
#include <functional>

namespace {

const QString busSocket = QStringLiteral("/run/dbus/system_bus_socket");
const QString busPidFile = QStringLiteral("/run/dbus/pid");
const QString avahiPidFile = QStringLiteral("/run/avahi-daemon/pid");

// The system folders are tried as well, since an ordinary user's PATH often lacks sbin.
QString findTool(const QString& name) {
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(
            name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")});
    return path;
}

// Signal 0 only checks that the process exists; EPERM means it does but belongs to another user.
// Zero and negative ids are ruled out first because kill() takes them for process groups.
bool alive(qint64 pid) { return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM); }

// Gives 0 for an unreadable file or one without a number, which alive() counts as dead.
qint64 pidIn(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return f.readAll().trimmed().toLongLong();
}

// Connects instead of looking for the socket file, which can be left over from a bus that has
// ended.
bool busRuns() {
    QLocalSocket socket;
    socket.connectToServer(busSocket);
    return socket.waitForConnected(1000);
}

// Waits until the process has written `text` (or has ended); what it wrote lands in `output`.
bool waitForOutput(QProcess& process, QByteArray& output, const QByteArray& text) {
    screens::waitFor(
        [&] {
            process.waitForReadyRead(20);
            // Output is collected before the state is looked at, so the last words of a process
            // that ended are kept for the error message.
            output += process.readAll();
            return output.contains(text) || process.state() == QProcess::NotRunning;
        },
        15);
    return output.contains(text);
}

void stopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
    }
}

}  // namespace

QString LoopbackAvahi::start() {
    const QString prefix = QStringLiteral("avahi-daemon cannot start: ");
    const QString daemon = findTool(QStringLiteral("avahi-daemon"));
    const QString bus = findTool(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty() || bus.isEmpty() || findTool(QStringLiteral("avahi-publish")).isEmpty())
        return prefix + QStringLiteral("avahi-daemon, avahi-publish or dbus-daemon is missing");
    if (!busRuns()) {
        // dbus-daemon refuses to start while its pid file exists, so one left by a dead process is
        // removed.
        if (QFile::exists(busPidFile) && !alive(pidIn(busPidFile))) QFile::remove(busPidFile);
        QProcess starter;
        starter.start(bus, {QStringLiteral("--system"), QStringLiteral("--fork"), QStringLiteral("--print-pid")});
        starter.waitForFinished(10000);
        // With --fork the started process exits and the bus runs on under the printed pid. It
        // stays 0 when a bus was already there, and the destructor then leaves that bus alone.
        _busPid = starter.readAllStandardOutput().trimmed().toLongLong();
        if (starter.exitCode() != 0 || !screens::waitFor(busRuns, 5))
            return prefix + QStringLiteral("no system bus (%1)")
                                .arg(QString::fromLocal8Bit(starter.readAllStandardError()).trimmed());
    }
    // Two daemons cannot share the machine, so a live one is reported and only a stale pid file is
    // removed.
    if (QFile::exists(avahiPidFile)) {
        const qint64 other = pidIn(avahiPidFile);
        if (alive(other)) return prefix + QStringLiteral("another one runs (pid %1)").arg(other);
        QFile::remove(avahiPidFile);
    }
    const QString config = _dir.filePath(QStringLiteral("avahi-daemon.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return prefix + QStringLiteral("no configuration file");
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
        return prefix + QString::fromLocal8Bit(output).trimmed();
    }
    return {};
}

bool LoopbackAvahi::publish(const QString& name, quint16 port, const QStringList& txt) {
    // A QProcess runs one program at a time, so the earlier publication has to end first.
    withdraw();
    _publish.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments{QStringLiteral("-s"), name, QStringLiteral("_durazodaze._tcp"), QString::number(port)};
    arguments += txt;
    _publish.start(findTool(QStringLiteral("avahi-publish")), arguments);
    QByteArray output;
    const bool established = waitForOutput(_publish, output, "Established under name");
    _publishOutput = QString::fromLocal8Bit(output).trimmed();
    return established;
}

void LoopbackAvahi::withdraw() { stopProcess(_publish); }

LoopbackAvahi::~LoopbackAvahi() {
    stopProcess(_publish);
    stopProcess(_avahi);
    // The forked bus is no child of a QProcess, so it is signalled by pid and polled until it is
    // gone.
    if (_busPid > 0) {
        ::kill(pid_t(_busPid), SIGTERM);
        screens::waitFor([this] { return !alive(_busPid); }, 5);
        // Removed only if it still names this bus, not one started since.
        if (pidIn(busPidFile) == _busPid) QFile::remove(busPidFile);
    }
}
