#pragma once

#include "core/transport/serial_link.h"

#include <atomic>
#include <chrono>
#include <thread>

struct sp_port;

// A serial port through libserialport. Reading runs on a worker thread that posts every
// chunk, and a read error, to the event loop (a device that went away shows as the error of its
// hung-up port; this link never reports the end of the data on its own); writes are blocking
// calls on the caller's thread, each limited by the write limit. Closing stops and joins the
// reader, then waits the close pause before the port itself is closed and freed.
class DesktopSerialLink : public SerialLink {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultWriteTimeout{1000};
    static constexpr std::chrono::milliseconds defaultClosePause{700};

    explicit DesktopSerialLink(std::chrono::milliseconds writeTimeout = defaultWriteTimeout,
                               std::chrono::milliseconds closePause = defaultClosePause, QObject* parent = nullptr);
    ~DesktopSerialLink() override;

    QFuture<void> open(const QString& portName, int baudRate) override;
    QFuture<void> write(const QByteArray& bytes) override;
    QFuture<void> close() override;

private:
    void _read(sp_port* port);
    void _stopReader();

    std::chrono::milliseconds _writeTimeout;
    std::chrono::milliseconds _closePause;
    sp_port* _port = nullptr;
    std::thread _reader;
    std::atomic<bool> _stop{false};
};
