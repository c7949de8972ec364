#pragma once

#include <QByteArray>

#include <functional>

// Cuts the byte stream of a serial or TCP radio link into frames and the debug text
// around them, and frames what is sent.
//
// A frame is 0x94 0xC3, a 16-bit big-endian payload length and the payload. A header
// announcing more than 512 bytes is not a frame: its 0x94 is dropped and the bytes after
// it count as text. Text before, between and after frames is handed on as soon as it
// arrives; only an incomplete frame (from its marker on) and a single trailing 0x94 wait
// for the next read.
class StreamFramer {
public:
    using FrameAction = std::function<void(const QByteArray& payload)>;
    using TextAction = std::function<void(const QByteArray& text)>;

    static constexpr char marker1 = char(0x94);
    static constexpr char marker2 = char(0xC3);
    static constexpr int maxPayload = 512;

    StreamFramer(FrameAction onFrame, TextAction onText);

    // The header followed by the payload. The length is not tested here; callers refuse
    // payloads above 512 bytes before framing them.
    static QByteArray frame(const QByteArray& payload);

    // Feeds received bytes; delivers every complete frame and every run of text in stream
    // order.
    void add(const QByteArray& bytes);

    // Bytes held back for the next read.
    const QByteArray& pending() const { return _buffer; }

private:
    FrameAction _onFrame;
    TextAction _onText;
    QByteArray _buffer;
};
