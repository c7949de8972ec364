#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

// A session bus of one test's own (dbus-daemon), so that services registered by the test reach
// nobody else and nothing of the desktop reaches the test.
class PrivateBus {
public:
    PrivateBus();
    // Drops the connections made through connect(), then ends the daemon.
    ~PrivateBus();

    // The bus address; empty when the daemon did not start.
    QString address() const { return _address; }

    // A connection to this bus under a name of the test's choosing.
    QDBusConnection connect(const QString& name);

private:
    QProcess _daemon;
    QString _address;
    QStringList _connections;
};
