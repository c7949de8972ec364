#pragma once

// A DNS-SD responder on the loopback interface for discovery tests: a private avahi-daemon, on a
// system bus of its own when none runs. Only what it started is stopped again.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class LoopbackAvahi {
public:
    LoopbackAvahi() = default;
    LoopbackAvahi(const LoopbackAvahi&) = delete;
    LoopbackAvahi& operator=(const LoopbackAvahi&) = delete;
    ~LoopbackAvahi();

    // Starts the daemon; the reason it could not ("avahi-daemon cannot start: …"), or "".
    QString start();

    // Publishes one service of the radios' type until withdrawn; false when avahi did not establish it.
    bool publish(const QString& name, quint16 port, const QStringList& txt);
    bool publishing() const { return _publish.state() != QProcess::NotRunning; }
    // What avahi-publish printed, for telling why a publication failed.
    QString publishOutput() const { return _publishOutput; }
    // Withdraws the service: avahi sends a goodbye for it.
    void withdraw();

private:
    QTemporaryDir _dir;
    QProcess _avahi;
    QProcess _publish;
    QString _publishOutput;
    qint64 _busPid = 0;
};
