#pragma once

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>

// An open serial port as the serial transport needs it: open at a baud rate, blocking
// writes, a stream of received chunks that ends with an error or with the end of the data,
// and close. The real one runs on libserialport; tests use a fake.
class SerialLink : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Opens the port for reading and writing at the baud rate, 8N1, no flow control, DTR and
    // RTS on, and starts reading.
    [[nodiscard]] virtual QFuture<void> open(const QString& portName, int baudRate) = 0;
    // Writes all bytes; fails with "порт закрыт" when the port is not open.
    [[nodiscard]] virtual QFuture<void> write(const QByteArray& bytes) = 0;
    // Stops reading and releases the port.
    [[nodiscard]] virtual QFuture<void> close() = 0;

signals:
    void received(const QByteArray& chunk);
    // The reader failed; no more data follows.
    void readFailed(const QString& message);
    // The data ended (the device went away); no more data follows.
    void ended();
};
