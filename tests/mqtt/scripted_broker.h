#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <optional>

// A stand-in broker on 127.0.0.1 that answers every CONNECT packet with one fixed CONNACK
// return code, or (without a code) accepts the connection and never answers; with
// `closeAfterAnswer` it drops the connection right after its answer. A SUBSCRIBE is answered
// with `subackCode` granted for each of its filters, and a PINGREQ with a PINGRESP. For the
// refusals and breakdowns a real broker cannot be made to give.
class ScriptedBroker : public QObject {
    Q_OBJECT

public:
    explicit ScriptedBroker(std::optional<int> returnCode, QObject* parent = nullptr);

    bool closeAfterAnswer = false;
    quint8 subackCode = 1;

    bool listen();
    quint16 port() const { return _server.serverPort(); }
    // CONNECT and SUBSCRIBE packets received so far.
    int connects() const { return _connects; }
    int subscribes() const { return _subscribes; }
    // Connections still open.
    int openConnections() const;

private:
    void _onConnection();
    // Answers the whole packets at the start of the socket's buffer.
    void _answer(QTcpSocket* socket, QByteArray& buffer);

    std::optional<int> _returnCode;
    QTcpServer _server;
    QList<QPointer<QTcpSocket>> _sockets;
    int _connects = 0;
    int _subscribes = 0;
};
