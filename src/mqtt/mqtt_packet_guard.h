#pragma once

#include "mqtt/mqtt_broker_stream.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

// A relay on the loopback between the MQTT client library and a broker. The library reads a
// whole packet into memory before anyone can look at it, whatever length the packet announces
// (up to 256 MB); so the library speaks plain MQTT to this relay, the relay reaches the broker
// itself (TCP, TLS or WebSocket: MqttBrokerStream), hands the bytes on both ways as they come and
// reads the fixed header of every packet from the broker: a packet that announces more than the
// limit ends the connection before its body is read, and the library sees a lost connection. A
// broker that fails the TLS check ends the connection before any MQTT packet goes out, and is
// reported as such (`tlsRefused`). One relay carries one connection; it goes with its owner.
class MqttPacketGuard : public QObject {
    Q_OBJECT

public:
    MqttPacketGuard(const MqttBrokerStream::Endpoint& broker, qint64 maxPacketBytes, QObject* parent = nullptr);
    ~MqttPacketGuard() override;

    // Listens on 127.0.0.1 on a free port; false when no port could be had.
    bool listen();
    // The address for the client library: "tcp://127.0.0.1:" + the port.
    QString serverUri() const;

signals:
    // A packet from the broker announced more than the limit (or a WebSocket frame was beyond
    // its bound); the connection is cut.
    void oversized();
    // The broker's side failed the TLS handshake for this reason; the connection is cut.
    void tlsRefused(const QString& reason);

private:
    void _onClient();
    void _pumpDown();
    void _pumpUp();
    // The library's side ended: what it sent still goes to the broker, which is then closed.
    void _clientEnded();
    // The broker's side ended: what it sent still goes to the library, which is then closed.
    void _brokerEnded();
    // Cuts both sides at once.
    void _close();
    // Reads the fixed headers in the broker's bytes; false when a packet is too long.
    bool _check(const char* data, qint64 size);

    qint64 _max;
    QTcpServer _server;
    QPointer<QTcpSocket> _client;
    std::unique_ptr<MqttBrokerStream> _broker;
    bool _closed = false;

    // Where the reading of the broker's stream stands: the body bytes of the current packet still
    // to pass, or the header being read (its type byte seen, its length so far and the bytes of
    // the length read).
    qint64 _bodyLeft = 0;
    bool _inHeader = false;
    quint64 _length = 0;
    int _lengthBytes = 0;
};
