/*
 * Joins a byte stream to the radio in both directions: input() feeds the framer, whose two
 * callbacks pass payloads to the radio and collect stray bytes, while output leaves through the
 * write function given by the owner.
 */
#include "fake_radio/fake_radio_stream.h"

#include "fake_radio/fake_radio.h"

FakeRadioStream::FakeRadioStream(FakeRadio& radio, Write write, bool bindOutput, QObject* parent)
    : QObject(parent),
      _radio(radio),
      _write(std::move(write)),
      _framer([this](const QByteArray& payload) { _radio.receive(payload); },
              [this](const QByteArray& text) { _text += text; }) {
    if (bindOutput) {
        QObject::connect(&radio, &FakeRadio::frameOut, this, &FakeRadioStream::writeFrame);
        QObject::connect(&radio, &FakeRadio::rawOut, this, &FakeRadioStream::writeRaw);
    }
}

void FakeRadioStream::input(const QByteArray& bytes) {
    _bytesReceived += bytes.size();
    _framer.add(bytes);
}

void FakeRadioStream::writeFrame(const QByteArray& payload) {
    // An empty write function makes the output a no-op.
    if (_write) _write(StreamFramer::frame(payload));
}

void FakeRadioStream::writeRaw(const QByteArray& bytes) {
    if (_write) _write(bytes);
}
