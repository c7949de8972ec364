/*
 * Carries a framed radio stream over one serial port. connect() opens a link, writes the preamble
 * and then resolves the promise in _connecting; received chunks pass through the framer and come
 * out as fromRadio payloads or log text. A requested close, a read error and the end of data all
 * meet in _closeWith. _connecting is set only while a connect is unresolved, so the asynchronous
 * steps test it before going on.
 */
#include "core/transport/serial_transport.h"

#include "core/async/future_outcome.h"
#include "core/transport/desktop_serial_link.h"

SerialTransport::SerialTransport(const SerialPortInfo& port, LinkFactory linkFactory, QObject* parent)
    : Transport(parent), _port(port), _linkFactory(std::move(linkFactory)) {
    if (!_linkFactory) _linkFactory = [] { return std::make_unique<DesktopSerialLink>(); };
}

SerialTransport::~SerialTransport() = default;

QString SerialTransport::description() const { return QStringLiteral("Serial %1 (%2)").arg(_port.title, _port.name); }

// Made on first use and kept, because the framer holds an incomplete frame until a later chunk
// completes it.
StreamFramer& SerialTransport::_framerInstance() {
    if (!_framer) {
        _framer = std::make_unique<StreamFramer>(
            [this](const QByteArray& payload) { emit fromRadio(payload); },
            [this](const QByteArray& text) { emit logs(NodeLogText{QString::fromUtf8(text)}); });
    }
    return *_framer;
}

QFuture<void> SerialTransport::connect() {
    // One attempt per transport: the flag stays set after a failure, so a retry needs a new
    // object.
    if (_connectCalled) return failedFuture(LinkError(QStringLiteral("порт уже открывался")));
    _connectCalled = true;
    if (isClosed()) return failedFuture(LinkError(*closeReason()));

    _connecting = std::make_unique<QPromise<void>>();
    _connecting->start();
    const QFuture<void> result = _connecting->future();

    // The link is kept from the start, so that close() can release a port still opening, and
    // listened to before it opens, so that no early chunk is missed.
    _link = _linkFactory();
    SerialLink* link = _link.get();
    QObject::connect(link, &SerialLink::received, this,
                     [this](const QByteArray& chunk) { _framerInstance().add(chunk); });
    QObject::connect(link, &SerialLink::readFailed, this, [this](const QString& message) {
        ignoreOutcome(_closeWith(QStringLiteral("ошибка порта: ") + message));
    });
    QObject::connect(link, &SerialLink::ended, this,
                     [this] { ignoreOutcome(_closeWith(QStringLiteral("порт закрыт (кабель отключён?)"))); });

    whenFinished(link->open(_port.name, baudRate), this, [this](const QFuture<void>& opened) { _onOpened(opened); });
    return result;
}

void SerialTransport::_onOpened(const QFuture<void>& opened) {
    if (!_connecting) return;  // closed while opening; close() has released the link
    if (const auto error = futureError(opened)) {
        _link.reset();
        _failConnect(*error);
        return;
    }
    // Wakes the radio's serial console before the first frame.
    const QByteArray preamble(preambleLength, StreamFramer::marker2);
    whenFinished(_link->write(preamble), this, [this](const QFuture<void>& written) {
        // close() may have run during the write and already failed the promise.
        if (!_connecting) return;
        if (const auto error = futureError(written)) {
            _failConnect(*error);
            return;
        }
        // Moved out first, so that code run by finish() sees no connect pending.
        auto promise = std::move(_connecting);
        promise->finish();
    });
}

void SerialTransport::_failConnect(const LinkError& error) {
    if (!_connecting) return;
    auto promise = std::move(_connecting);
    promise->setException(error);
    promise->finish();
}

QFuture<void> SerialTransport::send(const QByteArray& bytes) {
    if (const auto oversize = _oversizeError(bytes)) return failedFuture(LinkError(*oversize));
    if (!_link) return failedFuture(LinkError(QStringLiteral("порт не открыт")));
    // A payload of 5 bytes goes out as 9: 94 C3 00 05, then the payload.
    return _link->write(StreamFramer::frame(bytes));
}

QFuture<void> SerialTransport::close() { return _closeWith(QStringLiteral("закрыто")); }

// When _finish returns false, nothing is released again. Otherwise a pending connect fails with
// the same reason before the link is closed.
QFuture<void> SerialTransport::_closeWith(const QString& reason) {
    if (!_finish(reason)) return readyFuture();
    _failConnect(LinkError(reason));
    std::unique_ptr<SerialLink> link = std::move(_link);
    if (!link) return readyFuture();
    // Keeps signals emitted during closing from reaching this transport.
    link->disconnect(this);
    const QFuture<void> closing = link->close();
    // The link object goes once its port is released.
    SerialLink* raw = link.release();
    // The link may be emitting the signal that led here, so it is deleted later, from the event
    // loop. The callback uses raw and not this, so it does not need the transport to be alive.
    whenFinished(closing, raw, [raw](const QFuture<void>&) { raw->deleteLater(); });
    return closing;
}
