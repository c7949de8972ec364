/*
 * Keeps one running instance per folder and lets a later start bring the first one forward. An
 * exclusive lock on instance.lock decides who is first; the winner listens on a loopback port and
 * writes its number to instance.port. A start that finds the lock held reads that number, sends
 * "show" and closes the connection. The receiving server judges a message only when its connection
 * ends, within a size and a time limit, and reports each outcome through handled.
 */
#include "shell/single_instance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#if defined(Q_OS_WIN)
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#endif

namespace {

// Held means another process has the lock, so claim hands over to it; failed means the lock could
// not be tried properly, so claim reports unguarded with the error text.
enum class InstanceLock { taken, held, failed };

// Opens the lock file for appending (created when absent) and tries to lock it exclusively
// without waiting. The handle stays open for the rest of the process when the lock is taken.
InstanceLock _lockInstance(const QString& path, QString* error) {
#if defined(Q_OS_WIN)
    HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = QStringLiteral("файл блокировки не открыт (код %1)").arg(GetLastError());
        return InstanceLock::failed;
    }
    OVERLAPPED whole = {};
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole))
        return InstanceLock::taken;
    // Read before CloseHandle, which may overwrite the thread's last error.
    const DWORD code = GetLastError();
    CloseHandle(file);
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return InstanceLock::held;
    *error = QStringLiteral("файл блокировки не заблокирован (код %1)").arg(code);
    return InstanceLock::failed;
#else
    const QByteArray native = QFile::encodeName(path);
    // O_CLOEXEC matters because a flock belongs to the open file: a child process inheriting the
    // descriptor would keep the lock after this process has ended.
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = QStringLiteral("файл блокировки не открыт: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return InstanceLock::failed;
    }
    int rc;
    // A signal may interrupt even a non-blocking call; that says nothing about the lock, so it is
    // tried again.
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return InstanceLock::taken;
    const int code = errno;
    ::close(fd);
    if (code == EWOULDBLOCK) return InstanceLock::held;
    *error = QStringLiteral("файл блокировки не заблокирован: %1").arg(QString::fromLocal8Bit(std::strerror(code)));
    return InstanceLock::failed;
#endif
}

}  // namespace

bool SingleInstance::isShowMessage(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end an error instead of something to be continued
    // by a later call. Surrounding white space is allowed: "show\n" passes, "Show" does not.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) return false;
    return text.trimmed() == QLatin1String("show");
}

SingleInstance::Claim SingleInstance::claim(const QString& folder, std::function<void()> onActivate) {
    if (!QDir().mkpath(folder)) return {Outcome::unguarded, QStringLiteral("папка %1 не создана").arg(folder)};
    QString error;
    switch (_lockInstance(QDir(folder).filePath(QStringLiteral("instance.lock")), &error)) {
        case InstanceLock::held:
            // The result does not change the outcome: the held lock alone settles that this start
            // is not the first.
            activateExisting(folder);
            return {Outcome::handedOver, {}};
        case InstanceLock::failed:
            return {Outcome::unguarded, error};
        case InstanceLock::taken:
            break;
    }
    // Listens until the process ends.
    auto* server = new HandOverServer(std::move(onActivate));
    // Listening comes before the port file, since the system picks the port number only now.
    if (!server->listen(&error)) {
        delete server;
        return {Outcome::unguarded, error};
    }
    // QSaveFile replaces the old file only at commit, so a later start reads either the previous
    // number or the complete new one, not half of it.
    QSaveFile portFile(QDir(folder).filePath(QStringLiteral("instance.port")));
    if (!portFile.open(QIODevice::WriteOnly) || portFile.write(QByteArray::number(server->port())) < 0 ||
        !portFile.commit())
        return {Outcome::unguarded, QStringLiteral("instance.port не записан: %1").arg(portFile.errorString())};
    return {Outcome::claimed, {}};
}

// True means the message was handed to the system for sending, not that the other instance acted
// on it.
bool SingleInstance::activateExisting(const QString& folder, std::chrono::milliseconds limit) {
    QFile portFile(QDir(folder).filePath(QStringLiteral("instance.port")));
    if (!portFile.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = portFile.read(32).trimmed();
    bool ok = false;
    const uint port = text.toUInt(&ok, 10);
    // Zero and numbers beyond 16 bits are refused before the cast, which would turn 65537 into
    // port 1.
    if (!ok || port == 0 || port > 65535 || text.startsWith('+')) return false;
    QElapsedTimer spent;
    spent.start();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(port));
    if (!socket.waitForConnected(int(limit.count()))) return false;
    if (socket.write("show") != 4) return false;
    // No event loop runs here, so the socket is driven by waiting. Connecting and writing share
    // one budget: with a limit of 1000 ms and 300 spent, 700 remain.
    while (socket.bytesToWrite() > 0) {
        const qint64 left = limit.count() - spent.elapsed();
        if (left <= 0 || !socket.waitForBytesWritten(int(left))) return false;
    }
    // Closing is part of the message, since the receiver judges the bytes only on disconnection.
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState) {
        // At least 1 ms, because Qt takes a wait of -1 as no time limit.
        const qint64 left = std::max<qint64>(1, limit.count() - spent.elapsed());
        socket.waitForDisconnected(int(left));
    }
    return true;
}

HandOverServer::HandOverServer(std::function<void()> onActivate, std::chrono::milliseconds limit, QObject* parent)
    : QObject(parent), _onActivate(std::move(onActivate)), _limit(limit), _server(new QTcpServer(this)) {
    connect(_server, &QTcpServer::newConnection, this, &HandOverServer::_accept);
}

HandOverServer::~HandOverServer() = default;

bool HandOverServer::listen(QString* error) {
    if (_server->listen(QHostAddress(QHostAddress::LocalHost), 0)) return true;
    if (error) *error = QStringLiteral("порт не открыт: %1").arg(_server->errorString());
    return false;
}

quint16 HandOverServer::port() const { return _server->serverPort(); }

void HandOverServer::_accept() {
    // One newConnection signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = _server->nextPendingConnection()) {
        socket->setParent(this);
        // One byte over the limit is enough to tell a message that is too long from one that just
        // fits.
        socket->setReadBufferSize(SingleInstance::maxMessageBytes + 1);
        auto* received = new QByteArray;
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        // Too slow: dropped without effect.
        connect(deadline, &QTimer::timeout, socket, [this, socket] {
            // abort() emits disconnected at once; the single-shot timer is already inactive by
            // then, so that handler returns and handled is emitted only once.
            socket->abort();
            socket->deleteLater();
            emit handled(false);
        });
        // The buffer is shared by the handlers below and lives exactly as long as the socket.
        connect(socket, &QObject::destroyed, socket, [received] { delete received; });
        connect(socket, &QTcpSocket::readyRead, socket, [socket, received] {
            if (received->size() > SingleInstance::maxMessageBytes) return;
            received->append(socket->read(SingleInstance::maxMessageBytes + 1 - received->size()));
            if (received->size() > SingleInstance::maxMessageBytes) {
                // Too long: dropped without effect.
                socket->abort();
                // The abort above has already run the disconnected handler, which finds the buffer
                // over the limit and reports handled(false).
                socket->deleteLater();
            }
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, received, deadline] {
            // A running deadline marks a connection not yet judged; once it has expired or been
            // stopped, a further disconnected does nothing.
            if (!deadline->isActive()) return;
            deadline->stop();
            // Picks up bytes that arrived before readyRead was connected or were not yet read.
            received->append(socket->read(SingleInstance::maxMessageBytes + 1 - received->size()));
            const bool show =
                received->size() <= SingleInstance::maxMessageBytes && SingleInstance::isShowMessage(*received);
            socket->deleteLater();
            if (show && _onActivate) _onActivate();
            emit handled(show);
        });
        deadline->start(_limit);
        // A client may have sent and closed before the handlers were connected, and its signal
        // would be missed. The deadline must be started first, or the handler would take the
        // connection as judged.
        if (socket->state() != QAbstractSocket::ConnectedState) emit socket->disconnected();
    }
}
