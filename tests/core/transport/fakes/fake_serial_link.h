#pragma once

#include "core/transport/serial_link.h"
#include "core/transport/serial_transport.h"

#include <QList>
#include <QPromise>

#include <functional>
#include <memory>
#include <optional>

// A serial port in memory. The test (or a fake radio behind it) sees every write and feeds
// received chunks, a reader error or the end of the data. Opening can fail or be held until
// the test releases it; writes can fail.
class FakeSerialLink : public SerialLink {
    Q_OBJECT

public:
    explicit FakeSerialLink(QObject* parent = nullptr);
    ~FakeSerialLink() override;

    QFuture<void> open(const QString& portName, int baudRate) override;
    QFuture<void> write(const QByteArray& bytes) override;
    QFuture<void> close() override;

    // Set before open().
    std::optional<QString> openError;  // open fails with this message
    bool holdOpen = false;             // open waits for completeOpen()
    // Set any time: the next writes fail with this message.
    std::optional<QString> writeError;
    // Called with every successful write (after it is recorded).
    std::function<void(const QByteArray&)> onWrite;

    void completeOpen();

    // The port side: what the radio sends, and how the reader ends.
    void feed(const QByteArray& chunk) { emit received(chunk); }
    void failReader(const QString& message) { emit readFailed(message); }
    void endData() { emit ended(); }

    bool isOpen() const { return _open; }
    bool openPending() const { return _pendingOpen != nullptr; }
    const QString& portName() const { return _portName; }
    int baudRate() const { return _baudRate; }
    const QList<QByteArray>& writes() const { return _writes; }
    QByteArray written() const;
    int closeCount() const { return _closeCount; }

    // A factory for SerialTransport that makes one link and reports it through `created`.
    static SerialTransport::LinkFactory factory(std::function<void(FakeSerialLink*)> created);

private:
    std::unique_ptr<QPromise<void>> _pendingOpen;
    bool _open = false;
    QString _portName;
    int _baudRate = 0;
    QList<QByteArray> _writes;
    int _closeCount = 0;
};
