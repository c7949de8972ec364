#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

// A relay on the loopback between the MQTT client library and a broker reached over plain TCP.
// The library reads a whole packet into memory before anyone can look at it, whatever length the
// packet announces (up to 256 MB); this relay hands the bytes on both ways as they come and reads
// the fixed header of every packet from the broker: a packet that announces more than the limit
// ends the connection before its body is read, and the library sees a lost connection. One relay
// carries one connection; it goes with its owner.
class MqttPacketGuard : public QObject {
    Q_OBJECT

public:
    MqttPacketGuard(QString host, quint16 port, qint64 maxPacketBytes, QObject* parent = nullptr);
    ~MqttPacketGuard() override;

    // Listens on 127.0.0.1 on a free port; false when no port could be had.
    bool listen();
    // The address for the client library: "tcp://127.0.0.1:" + the port.
    QString serverUri() const;

signals:
    // A packet from the broker announced more than the limit; the connection is cut.
    void oversized(qint64 announced);

private:
    void _onClient();
    void _pumpDown();
    void _pumpUp();
    // One side ended: what it sent still goes to the other, which is then closed.
    void _finish(QTcpSocket* ended);
    // Cuts both sides at once.
    void _close();
    // Reads the fixed headers in the broker's bytes; false when a packet is too long.
    bool _check(const char* data, qint64 size);

    QString _host;
    quint16 _port;
    qint64 _max;
    QTcpServer _server;
    QPointer<QTcpSocket> _client;
    QTcpSocket _broker;
    bool _closed = false;

    // Where the reading of the broker's stream stands: the body bytes of the current packet still
    // to pass, or the header being read (its type byte seen, its length so far and the bytes of
    // the length read).
    qint64 _bodyLeft = 0;
    bool _inHeader = false;
    quint64 _length = 0;
    int _lengthBytes = 0;
};
