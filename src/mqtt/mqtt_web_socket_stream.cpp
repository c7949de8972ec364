/*
 * Carries the MQTT byte stream inside the binary frames of a WebSocket. Incoming payloads are
 * joined in `_received` and `read` moves `_readAt` through them, so frame borders vanish for the
 * reader. New data is announced from the event loop, with one notice under way at a time. Errors
 * and disconnects meet in `_end`, which emits `ended` once.
 */
#include "mqtt/mqtt_web_socket_stream.h"

#include <QNetworkRequest>
#include <QUrl>
#include <QWebSocketHandshakeOptions>

namespace {

// The broker's address; without a path, "/mqtt".
QUrl _brokerUrl(const QString& address) {
    QUrl url(address);
    if (url.path().isEmpty()) url.setPath(QStringLiteral("/mqtt"));
    return url;
}

// The origin the handshake names: the broker's own site.
QString _originOf(const QUrl& url) {
    return (url.scheme() == QLatin1String("wss") ? QStringLiteral("https://") : QStringLiteral("http://")) +
           url.host() + QLatin1Char(':') + QString::number(url.port(url.scheme() == QLatin1String("wss") ? 443 : 80));
}

}  // namespace

// The initialisers build on each other: the socket's origin comes from `_url`, which comes from
// the endpoint. The members must stay declared in that order.
MqttWebSocketStream::MqttWebSocketStream(const Endpoint& endpoint, qint64 maxPacketBytes, QObject* parent)
    : MqttBrokerStream(parent), _endpoint(endpoint), _url(_brokerUrl(endpoint.host)), _socket(_originOf(_url)) {
    // A limit of 1000 gives a bound of 2000. The lower limit of 1 keeps a zero or negative value
    // from becoming zero or a huge unsigned number.
    const auto bound = quint64(2 * std::max<qint64>(maxPacketBytes, 1));
    _socket.setMaxAllowedIncomingFrameSize(bound);
    _socket.setMaxAllowedIncomingMessageSize(bound);
    if (_endpoint.tls) _socket.setSslConfiguration(tlsConfiguration(_endpoint.caFile));
    QObject::connect(&_socket, &QWebSocket::connected, this, [this] {
        _open = true;
        emit opened();
    });
    QObject::connect(&_socket, &QWebSocket::binaryFrameReceived, this,
                     [this](const QByteArray& frame, bool) { _onFrame(frame); });
    QObject::connect(&_socket, &QWebSocket::textFrameReceived, this, [this] {
        // This only starts the closing handshake; `ended` follows when the socket disconnects.
        if (!_ended) _socket.close(QWebSocketProtocol::CloseCodeDatatypeNotSupported);
    });
    QObject::connect(&_socket, &QWebSocket::bytesWritten, this, &MqttBrokerStream::bytesWritten);
    QObject::connect(&_socket, &QWebSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
        _certificateErrors = true;
        if (const std::optional<QString> reason = refusal(errors)) emit tlsRefused(*reason);
    });
    QObject::connect(
        &_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
        [this](QAbstractSocket::SocketError error) {
            if (_endpoint.tls && !_open && !_certificateErrors && !_ended &&
                (error == QAbstractSocket::SslHandshakeFailedError || error == QAbstractSocket::SslInternalError))
                emit tlsRefused(tlsReason(_socket.errorString()));
            _end();
        });
    // A frame or message beyond the bound: the socket starts closing before reading it, and is
    // then cut without waiting for the broker's answer.
    QObject::connect(&_socket, &QWebSocket::aboutToClose, this, [this] {
        // This signal comes for ordinary closes too; only the close code tells that the bound was
        // exceeded.
        if (_ended || _tooLarge || _socket.closeCode() != QWebSocketProtocol::CloseCodeTooMuchData) return;
        _tooLarge = true;
        emit oversized();
        // Queued, so that the socket is not torn down inside its own signal.
        QMetaObject::invokeMethod(
            this, [this] { _socket.abort(); }, Qt::QueuedConnection);
    });
    QObject::connect(&_socket, &QWebSocket::disconnected, this, [this] {
        // Covers a disconnect that was not preceded by the branch above, so `oversized` still
        // comes before `ended`; `_tooLarge` keeps it from being emitted twice.
        if (!_ended && !_tooLarge && _socket.closeCode() == QWebSocketProtocol::CloseCodeTooMuchData) {
            _tooLarge = true;
            emit oversized();
        }
        _end();
    });
}

MqttWebSocketStream::~MqttWebSocketStream() {
    // Silences `_end` before the abort, which can emit `disconnected` while this object is being
    // destroyed.
    _ended = true;
    _socket.abort();
}

void MqttWebSocketStream::open() {
    QWebSocketHandshakeOptions options;
    options.setSubprotocols({QStringLiteral("mqtt")});
    _socket.open(QNetworkRequest(_url), options);
}

void MqttWebSocketStream::_onFrame(const QByteArray& frame) {
    if (_ended || frame.isEmpty()) return;
    // What was read goes before more comes in.
    _received.remove(0, _readAt);
    _readAt = 0;
    _received.append(frame);
    // Told from the event loop, so that the reader may close the socket that is handing over
    // the frame.
    if (_readyQueued) return;
    _readyQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _readyQueued = false;
            // Asked again because the reader may have emptied the buffer since the notice was
            // queued.
            if (bytesAvailable() > 0) emit readyRead();
        },
        Qt::QueuedConnection);
}

QByteArray MqttWebSocketStream::read(qint64 maxBytes) {
    // With 10 bytes held and 4 of them read, a request for 100 returns the last 6 and empties the
    // buffer.
    const qint64 count = std::min<qint64>(maxBytes, bytesAvailable());
    QByteArray bytes = _received.mid(_readAt, count);
    _readAt += count;
    if (_readAt == _received.size()) {
        _received.clear();
        _readAt = 0;
    }
    return bytes;
}

void MqttWebSocketStream::write(const QByteArray& bytes) {
    // Bytes written before the handshake is done or after the end are dropped, not queued.
    if (_open) _socket.sendBinaryMessage(bytes);
}

void MqttWebSocketStream::close() {
    if (_open) {
        _socket.close();
        return;
    }
    // Before the handshake is done there is no WebSocket to close politely, so the connection is
    // cut.
    _socket.abort();
}

void MqttWebSocketStream::abort() { _socket.abort(); }

void MqttWebSocketStream::_end() {
    if (_ended) return;
    _ended = true;
    _open = false;
    emit ended();
}
