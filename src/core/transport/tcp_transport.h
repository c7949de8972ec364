#pragma once

#include "core/transport/link_error.h"
#include "core/transport/stream_framer.h"
#include "core/transport/transport.h"

#include <QAbstractSocket>
#include <QPromise>

#include <chrono>
#include <deque>
#include <memory>

class QTcpSocket;
class QTimer;

// A radio on the network: one TCP connection carrying the framed stream, with no-delay on.
// Close reasons: "TCP ошибка: " + the socket's error, "TCP: нода закрыла соединение" and
// "отключено пользователем".
class TcpTransport : public Transport {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultConnectTimeout{10000};
    // How long close() lets buffered bytes drain before it drops the connection.
    static constexpr std::chrono::milliseconds closeGrace{1000};

    TcpTransport(const QString& host, int port, std::chrono::milliseconds connectTimeout = defaultConnectTimeout,
                 QObject* parent = nullptr);
    ~TcpTransport() override;

    const QString& host() const { return _host; }
    int port() const { return _port; }

    // "TCP " + host + ":" + port (an IPv6 host without brackets).
    QString description() const override;
    EndpointKind kind() const override { return EndpointKind::tcp; }

    [[nodiscard]] QFuture<void> connect() override;
    [[nodiscard]] QFuture<void> send(const QByteArray& bytes) override;
    [[nodiscard]] QFuture<void> close() override;

    // Most bytes taken from the socket at a time: while reading is paused, at most this much waits
    // inside the program and the rest stays with the system and the radio.
    static constexpr qint64 readChunk = 16 * 1024;
    // Longest a single turn of the event loop spends handing on received frames. A read full of
    // small frames is handed on in pieces over several turns, so that input and painting get a
    // look in between; the socket is not read until what was taken is handed on, and nothing is
    // dropped or reordered.
    static constexpr std::chrono::milliseconds readTurn{10};
    // Bytes fed to the framer between two looks at the clock.
    static constexpr qsizetype handPiece = 512;
    void setReadingPaused(bool paused) override;
    bool isReadingPaused() const { return _readingPaused; }

private:
    struct PendingSend {
        qint64 end;
        QPromise<void> promise;
    };

    StreamFramer& _framerInstance();
    void _onConnected();
    void _onConnectTimeout();
    void _onSocketError(QAbstractSocket::SocketError error);
    void _onReadyRead();
    void _readAvailable();
    void _handOn(bool bounded);
    void _onDisconnected();
    void _failConnect(const LinkError& error);
    void _completeFlushedSends();
    void _failPendingSends(const LinkError& error);
    void _stopReading();
    void _finishClose();

    QString _host;
    int _port;
    std::chrono::milliseconds _connectTimeout;

    QTcpSocket* _socket = nullptr;
    QTimer* _connectTimer = nullptr;
    QTimer* _closeTimer = nullptr;
    std::unique_ptr<QPromise<void>> _connecting;
    std::unique_ptr<QPromise<void>> _closing;
    std::optional<QFuture<void>> _closeFuture;
    bool _connectCalled = false;
    bool _open = false;
    bool _readingPaused = false;
    bool _turnQueued = false;
    // Taken from the socket, not yet handed to the framer (from `_takenAt` on).
    QByteArray _taken;
    qsizetype _takenAt = 0;
    std::unique_ptr<StreamFramer> _framer;
    std::deque<PendingSend> _pendingSends;
    qint64 _queuedBytes = 0;
};
