/*
 * Carries the MQTT byte stream over one QSslSocket, plain or encrypted as the endpoint says.
 * `open` starts the connection, and `opened` follows once MQTT bytes may flow. Errors and
 * disconnects meet in `_end`, which reports the end once, whichever signal comes first.
 */
#include "mqtt/mqtt_socket_stream.h"

namespace {

// Bytes the socket takes from the network ahead of the reader.
constexpr qint64 readAheadBytes = 64 * 1024;

}  // namespace

MqttSocketStream::MqttSocketStream(const Endpoint& endpoint, QObject* parent)
    : MqttBrokerStream(parent), _endpoint(endpoint) {
    _socket.setReadBufferSize(readAheadBytes);
    if (_endpoint.tls) _socket.setSslConfiguration(tlsConfiguration(_endpoint.caFile));
    // With TLS this signal comes before the handshake, so opening waits for `encrypted`.
    QObject::connect(&_socket, &QSslSocket::connected, this, [this] {
        if (!_endpoint.tls) _onOpened();
    });
    QObject::connect(&_socket, &QSslSocket::encrypted, this, &MqttSocketStream::_onOpened);
    QObject::connect(&_socket, &QSslSocket::readyRead, this, &MqttBrokerStream::readyRead);
    QObject::connect(&_socket, &QSslSocket::bytesWritten, this, &MqttBrokerStream::bytesWritten);
    QObject::connect(&_socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
        // Noted even when `refusal` gives no reason, so that `_onError` does not report the
        // handshake error that follows as a second refusal.
        _certificateErrors = true;
        if (const std::optional<QString> reason = refusal(errors)) emit tlsRefused(*reason);
    });
    QObject::connect(&_socket, &QSslSocket::errorOccurred, this, &MqttSocketStream::_onError);
    QObject::connect(&_socket, &QSslSocket::disconnected, this, &MqttSocketStream::_end);
}

MqttSocketStream::~MqttSocketStream() {
    // Set before the abort, which can emit `disconnected` at once: `_end` then returns without
    // emitting from an object being destroyed.
    _ended = true;
    _socket.abort();
}

void MqttSocketStream::open() {
    if (_endpoint.tls)
        _socket.connectToHostEncrypted(_endpoint.host, _endpoint.port);
    else
        _socket.connectToHost(_endpoint.host, _endpoint.port);
}

void MqttSocketStream::_onOpened() {
    _open = true;
    emit opened();
}

void MqttSocketStream::_onError(QAbstractSocket::SocketError error) {
    // A handshake that failed on its own (not at the certificate, which `sslErrors` told).
    if (_endpoint.tls && !_open && !_certificateErrors && !_ended &&
        (error == QAbstractSocket::SslHandshakeFailedError || error == QAbstractSocket::SslInternalError))
        emit tlsRefused(tlsReason(_socket.errorString()));
    // Comes after `tlsRefused`, so a listener knows the reason before it hears of the end.
    _end();
}

void MqttSocketStream::_end() {
    if (_ended) return;
    _ended = true;
    _open = false;
    emit ended();
}
