#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

class QTcpServer;
class QTcpSocket;

// One running program per support folder. The first process holds an exclusive lock on
// "instance.lock" (never written, never deleted) and listens on a loopback port that it writes,
// in decimal, into "instance.port". A later process that finds the lock held sends "show" to that
// port and ends; the first one then comes to the front.
class SingleInstance {
public:
    enum class Outcome {
        // The lock is ours; the hand-over server listens.
        claimed,
        // Another process holds the lock; it was asked to show itself (whether that reached it
        // does not matter). The caller ends with exit code 0.
        handedOver,
        // The guard could not be set up (locking unsupported, permission denied, no port): the
        // program runs without it, and `error` says why. A start that ended here instead would
        // leave the user with no program at all over a guard that only spares a second window.
        unguarded,
    };

    struct Claim {
        Outcome outcome = Outcome::unguarded;
        QString error;
    };

    static constexpr std::chrono::milliseconds handOverLimit{2000};
    // The most a hand-over connection may send; "show" with some white space fits easily.
    static constexpr qint64 maxMessageBytes = 64;

    // Takes the lock or hands over. `onActivate` runs on this thread's event loop for every valid
    // "show" received later.
    static Claim claim(const QString& folder, std::function<void()> onActivate);

    // Sends "show" to the port named in "instance.port"; true when it was sent. Gives up after
    // `limit` (connecting and writing).
    static bool activateExisting(const QString& folder, std::chrono::milliseconds limit = handOverLimit);

    // Whether a received hand-over message asks to show: valid UTF-8 that is "show" after trimming.
    static bool isShowMessage(const QByteArray& bytes);
};

// The loopback server of the instance that holds the lock. Each connection is read until its
// peer closes, at most `maxMessageBytes` and at most `limit`; a valid "show" calls onActivate.
// Anything longer, slower or different is dropped without effect: the port is open to every
// local process, and a connection read without bounds could hold the program's memory and
// sockets for as long as its peer likes.
class HandOverServer : public QObject {
    Q_OBJECT

public:
    HandOverServer(std::function<void()> onActivate, std::chrono::milliseconds limit = SingleInstance::handOverLimit,
                   QObject* parent = nullptr);
    ~HandOverServer() override;

    // Listens on 127.0.0.1 at a port of the system's choice; false with `error` set on failure.
    bool listen(QString* error = nullptr);
    quint16 port() const;

signals:
    // A connection was dealt with: whether it asked to show.
    void handled(bool show);

private:
    void _accept();

    std::function<void()> _onActivate;
    std::chrono::milliseconds _limit;
    QTcpServer* _server;
};
