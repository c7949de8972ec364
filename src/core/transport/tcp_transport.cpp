/*
 * Carries framed radio traffic over one TCP socket and turns socket events into frames, log text
 * and futures. Received bytes go from the socket to _taken, then in pieces through the framer,
 * which emits fromRadio and logs. Sent bytes are framed and written at once, and each send's
 * future waits in _pendingSends until the socket's write buffer has drained past its end.
 * _connecting marks an attempt in progress and _open a usable link; the slots test them, so late
 * events do nothing. Every ending goes through _finish, where the first reason wins, while close()
 * releases the socket.
 */
#include "core/transport/tcp_transport.h"

#include "core/async/future_outcome.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// 10000 ms gives "10" and 1500 ms gives "1.5".
QString _seconds(std::chrono::milliseconds limit) { return QString::number(double(limit.count()) / 1000.0); }

}  // namespace

TcpTransport::TcpTransport(const QString& host, int port, std::chrono::milliseconds connectTimeout, QObject* parent)
    : Transport(parent), _host(host), _port(port), _connectTimeout(connectTimeout) {}

// Signals are cut before abort(), which would otherwise call slots of an object already being
// destroyed.
TcpTransport::~TcpTransport() {
    if (_socket) {
        _socket->disconnect(this);
        _socket->abort();
    }
}

QString TcpTransport::description() const {
    // Joined as text: a chained arg() would put the port into a host that holds "%1".
    return QStringLiteral("TCP ") + _host + QLatin1Char(':') + QString::number(_port);
}

StreamFramer& TcpTransport::_framerInstance() {
    if (!_framer) {
        _framer = std::make_unique<StreamFramer>(
            [this](const QByteArray& payload) { emit fromRadio(payload); },
            [this](const QByteArray& text) { emit logs(NodeLogText{QString::fromUtf8(text)}); });
    }
    return *_framer;
}

QFuture<void> TcpTransport::connect() {
    if (_connectCalled) return failedFuture(LinkError(QStringLiteral("TCP: соединение уже открывалось")));
    // Set before the checks below, so an attempt refused for a closed link or a bad port also uses
    // up the one connect.
    _connectCalled = true;
    if (isClosed()) return failedFuture(LinkError(*closeReason()));
    // Checked here because the cast to quint16 further down would wrap: 65537 would become port 1.
    if (_port < 1 || _port > 65535)
        return failedFuture(LinkError(QStringLiteral("TCP: неверный порт %1 (нужен от 1 до 65535)").arg(_port)));

    _connecting = std::make_unique<QPromise<void>>();
    _connecting->start();
    const QFuture<void> result = _connecting->future();

    _socket = new QTcpSocket(this);
    QObject::connect(_socket, &QAbstractSocket::connected, this, &TcpTransport::_onConnected);
    QObject::connect(_socket, &QAbstractSocket::errorOccurred, this, &TcpTransport::_onSocketError);

    _connectTimer = new QTimer(this);
    _connectTimer->setSingleShot(true);
    QObject::connect(_connectTimer, &QTimer::timeout, this, &TcpTransport::_onConnectTimeout);
    _connectTimer->start(_connectTimeout);

    _socket->connectToHost(_host, quint16(_port));
    return result;
}

void TcpTransport::_onConnected() {
    if (!_connecting) return;
    _connectTimer->stop();
    _socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // A full buffer makes Qt stop reading from the system, so unread data holds the sender back
    // through TCP flow control.
    _socket->setReadBufferSize(readChunk);
    _open = true;
    QObject::connect(_socket, &QIODevice::readyRead, this, &TcpTransport::_onReadyRead);
    QObject::connect(_socket, &QAbstractSocket::disconnected, this, &TcpTransport::_onDisconnected);
    QObject::connect(_socket, &QIODevice::bytesWritten, this, &TcpTransport::_completeFlushedSends);
    // Moved out before finishing: code that runs on the finished future already finds _connecting
    // empty, and a late timeout or error cannot complete the promise twice.
    auto promise = std::move(_connecting);
    promise->finish();
}

void TcpTransport::_onConnectTimeout() {
    _failConnect(LinkError(QStringLiteral("TCP: нет соединения за %1 с").arg(_seconds(_connectTimeout)),
                           LinkError::Kind::timeout));
}

void TcpTransport::_failConnect(const LinkError& error) {
    if (!_connecting) return;
    if (_connectTimer) _connectTimer->stop();
    if (_socket) {
        // Disconnected first, so that abort() does not re-enter the slots. deleteLater() is needed
        // because this can run inside one of the socket's own signals.
        _socket->disconnect(this);
        _socket->abort();
        _socket->deleteLater();
        _socket = nullptr;
    }
    auto promise = std::move(_connecting);
    promise->setException(error);
    promise->finish();
}

// During a connect an error fails that attempt without giving a close reason; on an open link it
// ends the link. In any other state it is ignored.
void TcpTransport::_onSocketError(QAbstractSocket::SocketError error) {
    if (_connecting) {
        _failConnect(LinkError(_socket ? _socket->errorString() : QStringLiteral("TCP: ошибка сокета")));
        return;
    }
    if (!_open) return;
    if (error == QAbstractSocket::RemoteHostClosedError) {
        // The radio or the network ended the stream: take what is left (paused or not), then end.
        _readAvailable();
        _onDisconnected();
        return;
    }
    const QString text = _socket->errorString();
    _stopReading();
    _failPendingSends(LinkError(QStringLiteral("TCP ошибка: ") + text));
    _finish(QStringLiteral("TCP ошибка: ") + text);
}

void TcpTransport::_onReadyRead() {
    // Cleared even when paused, otherwise a later resume would believe a turn is still queued and
    // reading would stall.
    _turnQueued = false;
    if (_readingPaused) return;
    _handOn(true);
}

void TcpTransport::_readAvailable() { _handOn(false); }

// Bounded passes respect the pause and the time limit; the unbounded one, used when the remote
// side has closed, drains everything. A bounded pass over 1200 taken bytes feeds pieces of 512,
// 512 and 176.
void TcpTransport::_handOn(bool bounded) {
    QElapsedTimer turn;
    turn.start();
    // Tested again for each piece, because a listener called from the framer may pause reading or
    // close the link.
    while (_open && _socket && (!bounded || !_readingPaused)) {
        if (_takenAt >= _taken.size()) {
            _taken = _socket->readAll();
            _takenAt = 0;
            if (_taken.isEmpty()) return;
        }
        if (bounded && turn.nsecsElapsed() >= std::chrono::nanoseconds(readTurn).count()) {
            // The rest goes on the next turn, after whatever else waits.
            // A zero timer rather than a posted call: timers due meanwhile get their turn too.
            if (!_turnQueued) {
                _turnQueued = true;
                QTimer::singleShot(0, this, &TcpTransport::_onReadyRead);
            }
            return;
        }
        const qsizetype size = bounded ? qMin(handPiece, _taken.size() - _takenAt) : _taken.size() - _takenAt;
        const QByteArray piece = _taken.mid(_takenAt, size);
        // The position moves on before the framer runs, so a listener that closes or re-enters
        // does not cause the same piece to be handed on twice.
        _takenAt += size;
        if (_takenAt >= _taken.size()) {
            _taken.clear();
            _takenAt = 0;
        }
        _framerInstance().add(piece);
    }
}

// Resuming queues a turn instead of reading here, so the caller gets no frames from inside this
// call. The explicit turn is needed because readyRead does not announce bytes that had already
// arrived.
void TcpTransport::setReadingPaused(bool paused) {
    if (paused == _readingPaused) return;
    _readingPaused = paused;
    // Bytes that waited meanwhile are taken on the next turn of the event loop; new ones announce
    // themselves.
    if (!paused && _socket && (_takenAt < _taken.size() || _socket->bytesAvailable() > 0) && !_turnQueued) {
        _turnQueued = true;
        QMetaObject::invokeMethod(this, &TcpTransport::_onReadyRead, Qt::QueuedConnection);
    }
}

void TcpTransport::_onDisconnected() {
    if (!_open) return;
    // What was taken from the socket but not yet handed on still belongs to the stream.
    if (_takenAt < _taken.size()) {
        const QByteArray rest = _taken.mid(_takenAt);
        _taken.clear();
        _takenAt = 0;
        _framerInstance().add(rest);
        // A listener may have closed the link while handling the rest; the ending is then already
        // done.
        if (!_open) return;
    }
    _stopReading();
    const QString reason = QStringLiteral("TCP: нода закрыла соединение");
    _failPendingSends(LinkError(reason));
    _finish(reason);
}

// Leaves the socket itself in place, since close() still needs it to drain or drop the connection.
void TcpTransport::_stopReading() {
    _open = false;
    if (_socket) _socket->disconnect(this);
}

// Ends are running totals, so the queue is in ascending order and checking the front is enough.
// Sends of 100 and 50 bytes take 104 and 54 with their 4-byte headers and end at 104 and 158; with
// 54 bytes still to write, flushed is 104 and just the first finishes.
void TcpTransport::_completeFlushedSends() {
    if (!_socket) return;
    const qint64 flushed = _queuedBytes - _socket->bytesToWrite();
    while (!_pendingSends.empty() && _pendingSends.front().end <= flushed) {
        PendingSend done = std::move(_pendingSends.front());
        _pendingSends.pop_front();
        done.promise.finish();
    }
}

void TcpTransport::_failPendingSends(const LinkError& error) {
    // The queue is emptied first, so code reacting to a failed send does not meet these entries
    // again.
    auto pending = std::move(_pendingSends);
    _pendingSends.clear();
    for (PendingSend& send : pending) {
        send.promise.setException(error);
        send.promise.finish();
    }
}

// The future finishes when the bytes have left the socket's write buffer, which does not mean that
// the radio has received them.
QFuture<void> TcpTransport::send(const QByteArray& bytes) {
    if (const auto oversize = _oversizeError(bytes)) return failedFuture(LinkError(*oversize));
    if (!_open || !_socket || _socket->state() != QAbstractSocket::ConnectedState)
        return failedFuture(LinkError(QStringLiteral("TCP: соединение не открыто")));

    const QByteArray framed = StreamFramer::frame(bytes);
    const qint64 written = _socket->write(framed);
    if (written != framed.size())
        return failedFuture(LinkError(QStringLiteral("TCP ошибка: ") + _socket->errorString()));
    _queuedBytes += written;

    PendingSend pending{_queuedBytes, QPromise<void>()};
    pending.promise.start();
    const QFuture<void> result = pending.promise.future();
    // Queued before flush(), which can emit bytesWritten at once and must find this entry.
    _pendingSends.push_back(std::move(pending));
    _socket->flush();
    _completeFlushedSends();
    return result;
}

// Repeated calls get the same future. A connect in progress is failed first, which drops the
// socket, so the close then finishes at once.
QFuture<void> TcpTransport::close() {
    if (_closeFuture) return *_closeFuture;
    const QString reason = QStringLiteral("отключено пользователем");
    _finish(reason);
    _failConnect(LinkError(reason));

    _closing = std::make_unique<QPromise<void>>();
    _closing->start();
    _closeFuture = _closing->future();

    QTcpSocket* socket = _socket;
    if (!socket) {
        _finishClose();
        return *_closeFuture;
    }
    _stopReading();
    // A send still waiting fails with the close reason, although its bytes may still go out during
    // the grace period.
    _failPendingSends(LinkError(reason));

    if (socket->state() == QAbstractSocket::ConnectedState) {
        socket->disconnectFromHost();
    } else {
        socket->abort();
    }
    // With nothing left to write the socket can be unconnected already, and no further
    // disconnected signal would come.
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        _finishClose();
        return *_closeFuture;
    }
    // Buffered bytes are still going out: wait for the end of the connection, but not
    // longer than the grace period.
    QObject::connect(socket, &QAbstractSocket::disconnected, this, &TcpTransport::_finishClose);
    _closeTimer = new QTimer(this);
    _closeTimer->setSingleShot(true);
    QObject::connect(_closeTimer, &QTimer::timeout, this, &TcpTransport::_finishClose);
    _closeTimer->start(closeGrace);
    return *_closeFuture;
}

// Reached directly, from the disconnected signal or from the grace timer. Whichever comes first
// stops the other, and moving _closing out keeps the promise from finishing twice.
void TcpTransport::_finishClose() {
    if (_closeTimer) _closeTimer->stop();
    if (_socket) {
        _socket->disconnect(this);
        _socket->abort();
        _socket->deleteLater();
        _socket = nullptr;
    }
    if (_closing) {
        auto promise = std::move(_closing);
        promise->finish();
    }
}
