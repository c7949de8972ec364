#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

// A hostile HTTP server on 127.0.0.1 that answers every request with status 200 and a body
// without end (no length told), written from a thread of its own as fast as the client takes it.
// It counts the body bytes the client's side accepted, so a test can tell how much was read
// before the client stopped. Each connection ends when the client closes it, or at `cap` bytes.
class FloodingHttpServer {
public:
    explicit FloodingHttpServer(qint64 cap = qint64(1) << 30);
    ~FloodingHttpServer();
    FloodingHttpServer(const FloodingHttpServer&) = delete;
    FloodingHttpServer& operator=(const FloodingHttpServer&) = delete;

    // "http://127.0.0.1:<port>"
    QString base() const;
    // Body bytes taken by clients so far, all connections together.
    qint64 sent() const { return _sent.load(); }
    // Connections whose sending has ended (closed by the client, or the cap reached).
    int finished() const { return _finished.load(); }
    // The most the two kernels can hold between the server and a client that stopped reading:
    // the server's send buffer (fixed small, so it does not grow) and the largest receive buffer
    // the system lets a socket grow to (tcp_rmem's maximum, 32 MB on some machines).
    static qint64 heldBetweenEnds();

private:
    void _run();

    static constexpr int sendBufferBytes = 64 * 1024;

    qint64 _cap;
    int _listener = -1;
    quint16 _port = 0;
    std::atomic<qint64> _sent{0};
    std::atomic<int> _finished{0};
    std::atomic<bool> _stop{false};
    std::thread _thread;
};
