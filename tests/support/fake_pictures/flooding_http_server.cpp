/*
 * Runs a small blocking-style HTTP server on plain sockets and one thread, so a test's event loop
 * can be busy or stopped while bytes still flow. The constructor binds a port and starts the
 * thread; the thread serves one connection at a time and reports through atomic counters; the
 * destructor stops it. Every wait is a poll of at most 50 ms, which lets the thread notice the
 * stop flag.
 */
#include "fake_pictures/flooding_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QList>

#include <cerrno>
#include <cstring>

// When a socket call fails, the port stays 0 and no thread starts.
FloodingHttpServer::FloodingHttpServer(qint64 cap) : _cap(cap) {
    _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    // Port 0 lets the system pick a free one, which getsockname then reads back.
    socklen_t length = sizeof(address);
    if (_listener < 0 || ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(_listener, 8) != 0 || ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    _port = ntohs(address.sin_port);
    _thread = std::thread([this] { _run(); });
}

FloodingHttpServer::~FloodingHttpServer() {
    // The flag comes first, or the join would not return; the listener is closed only once the
    // thread no longer polls it.
    _stop = true;
    if (_thread.joinable()) _thread.join();
    if (_listener >= 0) ::close(_listener);
}

// With a tcp_rmem maximum of 6291456 the result is 6291456 + 2 * 65536 = 6422528 bytes.
qint64 FloodingHttpServer::heldBetweenEnds() {
    // tcp_rmem: "min default max"; without it, the kernel's own default maximum.
    qint64 receiveMax = 6 * 1024 * 1024;
    QFile file(QStringLiteral("/proc/sys/net/ipv4/tcp_rmem"));
    if (file.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> values = file.readAll().simplified().split(' ');
        bool ok = false;
        const qint64 max = values.size() == 3 ? values[2].toLongLong(&ok) : 0;
        if (ok && max > 0) receiveMax = max;
    }
    // The kernel doubles a set send buffer for its own bookkeeping.
    return receiveMax + 2 * sendBufferBytes;
}

QString FloodingHttpServer::base() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }

void FloodingHttpServer::_run() {
    const QByteArray chunk(64 * 1024, 'x');
    while (!_stop) {
        pollfd waiting{_listener, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0) continue;
        const int client = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        const int sendBuffer = sendBufferBytes;
        ::setsockopt(client, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof(sendBuffer));
        // The request head, then the answer's head.
        QByteArray request;
        char buffer[4096];
        while (!_stop && !request.contains("\r\n\r\n")) {
            pollfd readable{client, POLLIN, 0};
            if (::poll(&readable, 1, 50) <= 0) continue;
            const ssize_t n = ::recv(client, buffer, sizeof(buffer), 0);
            if (n <= 0) break;
            request.append(buffer, qsizetype(n));
        }
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n";
        ::send(client, head.constData(), size_t(head.size()), MSG_NOSIGNAL);
        qint64 sent = 0;
        // The cap is checked before each send, so the last chunk may pass it by less than 64 KiB.
        while (!_stop && sent < _cap) {
            pollfd writable{client, POLLOUT, 0};
            const int ready = ::poll(&writable, 1, 50);
            if (ready < 0) break;
            if (ready == 0) continue;
            if (writable.revents & (POLLERR | POLLHUP)) break;
            // A partial send is normal: n, not the chunk size, is what the kernel took.
            // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end
            // the test program.
            const ssize_t n = ::send(client, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK) continue;
                break;
            }
            sent += n;
            _sent += n;
        }
        ::close(client);
        // Counted after the close, so a test that sees the count rise knows this connection adds
        // no more to the sent bytes.
        ++_finished;
    }
}
