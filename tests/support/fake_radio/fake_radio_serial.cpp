/*
 * Connects the radio to the in-memory serial ports opened through its factory. Each port gets its
 * own stream object, which takes the client's bytes and writes the radio's output, while the
 * radio's signals go only to the port bound last.
 */
#include "fake_radio/fake_radio_serial.h"

#include "core/transport/fakes/fake_serial_link.h"
#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_stream.h"

FakeRadioSerial::FakeRadioSerial(FakeRadio& radio, QObject* parent) : QObject(parent), _radio(radio) {
    QObject::connect(&radio, &FakeRadio::frameOut, this, [this](const QByteArray& payload) {
        if (_link && _link->isOpen() && _stream) _stream->writeFrame(payload);
    });
    QObject::connect(&radio, &FakeRadio::rawOut, this, [this](const QByteArray& bytes) {
        if (_link && _link->isOpen() && _stream) _stream->writeRaw(bytes);
    });
    QObject::connect(&radio, &FakeRadio::closeRequested, this, [this] {
        if (_link && _link->isOpen()) _link->endData();
    });
    QObject::connect(&radio, &FakeRadio::resetRequested, this, [this] {
        if (_link && _link->isOpen()) _link->failReader(QStringLiteral("устройство сброшено"));
    });
}

SerialTransport::LinkFactory FakeRadioSerial::linkFactory() {
    // The factory can outlive this object; a port opened after that is simply left unbound.
    QPointer<FakeRadioSerial> self(this);
    return FakeSerialLink::factory([self](FakeSerialLink* link) {
        if (self) self->_bind(link);
    });
}

void FakeRadioSerial::_bind(FakeSerialLink* link) {
    _link = link;
    QPointer<FakeSerialLink> guard(link);
    _stream = new FakeRadioStream(
        _radio,
        [guard](const QByteArray& bytes) {
            if (guard) guard->feed(bytes);
        },
        false, link);
    // Captures this port's own stream, not the member, so an older port keeps feeding its own
    // stream after a newer one is bound.
    QPointer<FakeRadioStream> stream = _stream;
    link->onWrite = [stream](const QByteArray& bytes) {
        if (stream) stream->input(bytes);
    };
}

// Empty until a port has been bound, and again once its stream is gone.
QByteArray FakeRadioSerial::textReceived() const { return _stream ? _stream->textReceived() : QByteArray(); }
