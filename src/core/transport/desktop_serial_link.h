#pragma once

#include "core/transport/serial_link.h"

#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <thread>

struct sp_port;

// A serial port through libserialport. Reading runs on a worker thread that posts every
// chunk, and a read error, to the event loop (a device that went away shows as the error of its
// hung-up port; this link never reports the end of the data on its own). Writes run one after
// another on a writer thread of the link's own, each limited by the write limit, so the caller
// never waits for the device: made on the event loop, every blocking write to a stalled radio
// would hold the whole window still for up to the write limit, once per call. Closing stops and joins the reader, lets
// the writes already asked for end, then waits the close pause before the port itself is closed and freed.
class DesktopSerialLink : public SerialLink {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultWriteTimeout{1000};
    static constexpr std::chrono::milliseconds defaultClosePause{700};

    explicit DesktopSerialLink(std::chrono::milliseconds writeTimeout = defaultWriteTimeout,
                               std::chrono::milliseconds closePause = defaultClosePause, QObject* parent = nullptr);
    ~DesktopSerialLink() override;

    [[nodiscard]] QFuture<void> open(const QString& portName, int baudRate) override;
    [[nodiscard]] QFuture<void> write(const QByteArray& bytes) override;
    [[nodiscard]] QFuture<void> close() override;

private:
    void _read(sp_port* port);
    void _stopReader();

    std::chrono::milliseconds _writeTimeout;
    std::chrono::milliseconds _closePause;
    sp_port* _port = nullptr;
    std::thread _reader;
    std::atomic<bool> _stop{false};
    // Set when the link goes: the writes still waiting fail at once instead of writing.
    std::atomic<bool> _dropWrites{false};
    // One thread: the writes keep their order.
    QThreadPool _writer;
};
