#pragma once

#include <QObject>
#include <QPointer>

#include "core/transport/serial_transport.h"

#include "core/transport/fakes/fake_serial_link.h"
#include "fake_radio/fake_radio_stream.h"

class FakeRadio;

// The fake radio behind the in-memory serial port: give `linkFactory()` to the serial
// transport (through LinkBackends). Every port the transport opens is bound to the radio;
// the radio talks to the newest. closeConnection() ends the port's data, resetConnection()
// fails its reader.
class FakeRadioSerial : public QObject {
    Q_OBJECT

public:
    explicit FakeRadioSerial(FakeRadio& radio, QObject* parent = nullptr);

    SerialTransport::LinkFactory linkFactory();
    // The newest port, while it exists.
    FakeSerialLink* link() const { return _link; }
    // Bytes the client wrote outside frames on the newest port (the wake-up preamble).
    QByteArray textReceived() const;

private:
    void _bind(FakeSerialLink* link);

    FakeRadio& _radio;
    QPointer<FakeSerialLink> _link;
    QPointer<FakeRadioStream> _stream;
};
