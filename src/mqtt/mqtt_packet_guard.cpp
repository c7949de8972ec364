#include "mqtt/mqtt_packet_guard.h"

#include <QHostAddress>

namespace {

// Bytes read from one side at a time, and held for the other side at most before reading stops
// (so that a slow reader holds the broker back instead of filling memory).
constexpr qint64 chunkBytes = 64 * 1024;
constexpr qint64 heldBytes = 1024 * 1024;

}  // namespace

MqttPacketGuard::MqttPacketGuard(const MqttBrokerStream::Endpoint& broker, qint64 maxPacketBytes, QObject* parent)
    : QObject(parent), _max(maxPacketBytes), _broker(MqttBrokerStream::make(broker, maxPacketBytes)) {
    QObject::connect(&_server, &QTcpServer::newConnection, this, &MqttPacketGuard::_onClient);
    QObject::connect(_broker.get(), &MqttBrokerStream::opened, this, [this] {
        _pumpUp();
        _pumpDown();
    });
    QObject::connect(_broker.get(), &MqttBrokerStream::readyRead, this, &MqttPacketGuard::_pumpDown);
    QObject::connect(_broker.get(), &MqttBrokerStream::bytesWritten, this, &MqttPacketGuard::_pumpUp);
    // Told before the library sees its connection end (the stream ends right after), so that it
    // reports why.
    QObject::connect(_broker.get(), &MqttBrokerStream::tlsRefused, this, [this](const QString& reason) {
        if (!_closed) emit tlsRefused(reason);
    });
    // The stream ends on its own; the library is cut off at once.
    QObject::connect(_broker.get(), &MqttBrokerStream::oversized, this, [this] {
        if (_closed) return;
        _closed = true;
        _server.close();
        if (_client) _client->abort();
        emit oversized();
    });
    // The broker's last words (a refusal, say) still reach the library, then its side closes.
    QObject::connect(_broker.get(), &MqttBrokerStream::ended, this, &MqttPacketGuard::_brokerEnded);
}

MqttPacketGuard::~MqttPacketGuard() {
    _closed = true;
    _broker->abort();
    if (_client) _client->abort();
}

bool MqttPacketGuard::listen() {
    _server.setMaxPendingConnections(1);
    return _server.listen(QHostAddress::LocalHost, 0);
}

QString MqttPacketGuard::serverUri() const {
    return QStringLiteral("tcp://127.0.0.1:") + QString::number(_server.serverPort());
}

void MqttPacketGuard::_onClient() {
    QTcpSocket* socket = _server.nextPendingConnection();
    // One connection a relay: the library's; anything later is turned away.
    if (!socket || _client || _closed) {
        if (socket) socket->abort();
        return;
    }
    _server.close();
    _client = socket;
    socket->setParent(this);
    socket->setReadBufferSize(chunkBytes);
    QObject::connect(socket, &QTcpSocket::readyRead, this, &MqttPacketGuard::_pumpUp);
    QObject::connect(socket, &QTcpSocket::bytesWritten, this, &MqttPacketGuard::_pumpDown);
    QObject::connect(socket, &QTcpSocket::disconnected, this, &MqttPacketGuard::_clientEnded);
    QObject::connect(socket, &QTcpSocket::errorOccurred, this, &MqttPacketGuard::_clientEnded);
    _broker->open();
}

void MqttPacketGuard::_pumpUp() {
    if (_closed || !_client || !_broker->isOpen()) return;
    while (_client->bytesAvailable() > 0 && _broker->bytesToWrite() < heldBytes) {
        const QByteArray bytes = _client->read(chunkBytes);
        if (bytes.isEmpty()) break;
        _broker->write(bytes);
    }
}

void MqttPacketGuard::_pumpDown() {
    if (_closed || !_client) return;
    while (_broker->bytesAvailable() > 0 && _client->bytesToWrite() < heldBytes) {
        const QByteArray bytes = _broker->read(chunkBytes);
        if (bytes.isEmpty()) break;
        if (!_check(bytes.constData(), bytes.size())) return;
        _client->write(bytes);
    }
}

bool MqttPacketGuard::_check(const char* data, qint64 size) {
    for (qint64 at = 0; at < size;) {
        if (_bodyLeft > 0) {
            const qint64 step = std::min(_bodyLeft, size - at);
            _bodyLeft -= step;
            at += step;
            continue;
        }
        const auto byte = quint8(data[at++]);
        if (!_inHeader) {
            // The packet's type and flags; its remaining length follows.
            _inHeader = true;
            _length = 0;
            _lengthBytes = 0;
            continue;
        }
        _length |= quint64(byte & 0x7F) << (7 * _lengthBytes);
        ++_lengthBytes;
        if (byte & 0x80) {
            if (_lengthBytes < 4) continue;
            // A fifth length byte is against the protocol: as good as too long.
            _length = quint64(_max) + 1;
        }
        _inHeader = false;
        if (_length > quint64(_max)) {
            _close();
            emit oversized();
            return false;
        }
        _bodyLeft = qint64(_length);
    }
    return true;
}

void MqttPacketGuard::_clientEnded() {
    if (_closed) return;
    // What the library sent is handed on whole (its buffer holds a chunk at most).
    while (_client && _client->bytesAvailable() > 0 && _broker->isOpen()) {
        const QByteArray bytes = _client->read(chunkBytes);
        if (bytes.isEmpty()) break;
        _broker->write(bytes);
    }
    _closed = true;
    _server.close();
    _broker->close();
}

void MqttPacketGuard::_brokerEnded() {
    if (_closed) return;
    while (_broker->bytesAvailable() > 0 && _client && _client->state() == QAbstractSocket::ConnectedState) {
        const QByteArray bytes = _broker->read(chunkBytes);
        if (bytes.isEmpty()) break;
        if (!_check(bytes.constData(), bytes.size())) return;
        _client->write(bytes);
    }
    _closed = true;
    _server.close();
    if (_client) _client->disconnectFromHost();
}

void MqttPacketGuard::_close() {
    if (_closed) return;
    _closed = true;
    _server.close();
    // The bytes the library already has stay with it; what follows is not handed on.
    _broker->abort();
    if (_client) _client->abort();
}
