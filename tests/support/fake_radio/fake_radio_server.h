#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class FakeRadio;
class FakeRadioStream;
class QTcpServer;
class QTcpSocket;

// The fake radio on a TCP port of 127.0.0.1, the way a network radio serves its framed
// stream. Connections are accepted again and again (reconnections); the radio talks to the
// newest one, while what any connection sends still reaches the radio and its records.
// The radio's closeConnection() ends the newest connection cleanly, resetConnection()
// abruptly (a TCP reset). `stopListening` makes new connections fail.
class FakeRadioServer : public QObject {
    Q_OBJECT

public:
    explicit FakeRadioServer(FakeRadio& radio, QObject* parent = nullptr);
    ~FakeRadioServer() override;

    // Listens on 127.0.0.1; port 0 picks a free one. False when the port cannot be had.
    bool listen(quint16 port = 0);
    void stopListening();
    bool isListening() const;
    quint16 port() const { return _port; }
    // "127.0.0.1:<port>", the address of a TCP endpoint.
    QString address() const;

    // Client connections open now, and accepted so far.
    int openConnections() const;
    int acceptedConnections() const { return _accepted; }
    // Ends every open connection cleanly.
    void closeAll();

signals:
    void clientConnected();
    void clientDisconnected();

private:
    struct ClientLink {
        QPointer<QTcpSocket> socket;
        FakeRadioStream* stream = nullptr;
    };

    void _onNewConnection();
    void _onFrame(const QByteArray& payload);
    void _onRaw(const QByteArray& bytes);
    void _close(bool reset);
    QTcpSocket* _current() const;

    FakeRadio& _radio;
    QTcpServer* _server;
    quint16 _port = 0;
    QList<ClientLink> _clients;
    int _accepted = 0;
};
