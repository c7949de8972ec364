#pragma once

#include "core/transport/serial_link.h"
#include "core/transport/serial_port_info.h"
#include "core/transport/stream_framer.h"
#include "core/transport/transport.h"

#include <QPromise>

#include <functional>
#include <memory>

// A radio on a USB serial port: 115200 baud, a wake-up preamble of 32 bytes 0xC3 after
// opening, then the framed stream. Close reasons: "закрыто" (close), "ошибка порта: " + the
// reader's error, "порт закрыт (кабель отключён?)" (the data ended).
class SerialTransport : public Transport {
    Q_OBJECT

public:
    using LinkFactory = std::function<std::unique_ptr<SerialLink>()>;

    static constexpr int baudRate = 115200;
    static constexpr int preambleLength = 32;

    // `linkFactory` makes the port link; by default a libserialport link.
    explicit SerialTransport(const SerialPortInfo& port, LinkFactory linkFactory = {}, QObject* parent = nullptr);
    ~SerialTransport() override;

    const SerialPortInfo& port() const { return _port; }

    // "Serial " + title + " (" + name + ")".
    QString description() const override;
    EndpointKind kind() const override { return EndpointKind::serial; }

    [[nodiscard]] QFuture<void> connect() override;
    [[nodiscard]] QFuture<void> send(const QByteArray& bytes) override;
    [[nodiscard]] QFuture<void> close() override;

private:
    StreamFramer& _framerInstance();
    [[nodiscard]] QFuture<void> _closeWith(const QString& reason);
    void _onOpened(const QFuture<void>& opened);
    void _failConnect(const LinkError& error);

    SerialPortInfo _port;
    LinkFactory _linkFactory;
    std::unique_ptr<SerialLink> _link;
    std::unique_ptr<StreamFramer> _framer;
    std::unique_ptr<QPromise<void>> _connecting;
    bool _connectCalled = false;
};
