#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>

#include "core/transport/stream_framer.h"

class FakeRadio;

// The fake radio on a byte stream (TCP, serial): what the client writes is cut into frames,
// each handed to the radio; bytes outside frames (the serial wake-up preamble) are kept
// aside. What the radio sends is written framed, raw bytes as they are.
class FakeRadioStream : public QObject {
    Q_OBJECT

public:
    using Write = std::function<void(const QByteArray& bytes)>;

    // With `bindOutput` false only the input side works: the owner routes the radio's output
    // itself.
    FakeRadioStream(FakeRadio& radio, Write write, bool bindOutput = true, QObject* parent = nullptr);

    // Bytes the client wrote.
    void input(const QByteArray& bytes);
    // The radio's output for this stream.
    void writeFrame(const QByteArray& payload);
    void writeRaw(const QByteArray& bytes);

    // Everything the client wrote outside frames.
    const QByteArray& textReceived() const { return _text; }
    qint64 bytesReceived() const { return _bytesReceived; }

private:
    FakeRadio& _radio;
    Write _write;
    StreamFramer _framer;
    QByteArray _text;
    qint64 _bytesReceived = 0;
};
