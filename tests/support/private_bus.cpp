/*
 * Runs a dbus-daemon as a child process and reads its address from the first line it prints.
 * Connections are remembered by name so the destructor can drop them before killing the daemon.
 */
#include "support/private_bus.h"

#include <QDeadlineTimer>

PrivateBus::PrivateBus() {
    _daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!_daemon.waitForStarted(30000)) return;
    // Waits for a whole line, since a partial read would cut the address short.
    QDeadlineTimer deadline(30000);
    while (!_daemon.canReadLine() && !deadline.hasExpired()) _daemon.waitForReadyRead(1000);
    _address = QString::fromUtf8(_daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
    for (const QString& name : _connections) QDBusConnection::disconnectFromBus(name);
    _daemon.kill();
    _daemon.waitForFinished(10000);
}

QDBusConnection PrivateBus::connect(const QString& name) {
    if (!_connections.contains(name)) _connections.append(name);
    return QDBusConnection::connectToBus(_address, name);
}
