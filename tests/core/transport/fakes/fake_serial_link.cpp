/*
 * Plays a serial port in memory, with an open flag that gates writes. Opening fails, succeeds at
 * once, or hands out an unfinished future that completeOpen or close settles later.
 */
#include "core/transport/fakes/fake_serial_link.h"

#include "core/async/future_outcome.h"

FakeSerialLink::FakeSerialLink(QObject* parent) : SerialLink(parent) {}

FakeSerialLink::~FakeSerialLink() = default;

QFuture<void> FakeSerialLink::open(const QString& portName, int baudRate) {
    _portName = portName;
    _baudRate = baudRate;
    if (openError)
        return failedFuture(LinkError(QStringLiteral("не удалось открыть %1: %2").arg(portName, *openError)));
    if (holdOpen) {
        _pendingOpen = std::make_unique<QPromise<void>>();
        _pendingOpen->start();
        return _pendingOpen->future();
    }
    _open = true;
    return readyFuture();
}

void FakeSerialLink::completeOpen() {
    if (!_pendingOpen) return;
    // Moving the promise out first clears the pending state, so code that runs when the future
    // finishes sees an open port and no pending open.
    auto promise = std::move(_pendingOpen);
    _open = true;
    promise->finish();
}

QFuture<void> FakeSerialLink::write(const QByteArray& bytes) {
    if (!_open) return failedFuture(LinkError(QStringLiteral("порт закрыт")));
    if (writeError) return failedFuture(LinkError(*writeError));
    _writes.append(bytes);
    if (onWrite) onWrite(bytes);
    return readyFuture();
}

QFuture<void> FakeSerialLink::close() {
    ++_closeCount;
    _open = false;
    if (_pendingOpen) {
        // A port that was still opening is given up, never left open.
        auto promise = std::move(_pendingOpen);
        // Whoever waits on the held open gets an error instead of waiting forever.
        promise->setException(LinkError(QStringLiteral("порт закрыт")));
        promise->finish();
    }
    return readyFuture();
}

QByteArray FakeSerialLink::written() const {
    QByteArray all;
    for (const QByteArray& w : _writes) all += w;
    return all;
}

SerialTransport::LinkFactory FakeSerialLink::factory(std::function<void(FakeSerialLink*)> created) {
    return [created = std::move(created)]() -> std::unique_ptr<SerialLink> {
        auto link = std::make_unique<FakeSerialLink>();
        // The callback runs before the caller receives the link, so faults such as openError can
        // be set ahead of open().
        if (created) created(link.get());
        return link;
    };
}
