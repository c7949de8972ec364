#include "core/transport/stream_framer.h"

#include <utility>

StreamFramer::StreamFramer(FrameAction onFrame, TextAction onText)
    : _onFrame(std::move(onFrame)), _onText(std::move(onText)) {}

QByteArray StreamFramer::frame(const QByteArray& payload) {
    const auto length = quint32(payload.size());
    QByteArray out;
    out.reserve(payload.size() + 4);
    out.append(marker1);
    out.append(marker2);
    out.append(char((length >> 8) & 0xFF));
    out.append(char(length & 0xFF));
    out.append(payload);
    return out;
}

void StreamFramer::add(const QByteArray& bytes) {
    _buffer.append(bytes);
    const QByteArray data = std::exchange(_buffer, QByteArray());
    const qsizetype size = data.size();
    qsizetype start = 0;

    while (true) {
        qsizetype mark = -1;
        for (qsizetype i = start; i + 1 < size; ++i) {
            if (data[i] == marker1 && data[i + 1] == marker2) {
                mark = i;
                break;
            }
        }

        if (mark < 0) {
            // A last 0x94 may be the first half of a marker completed by the next read.
            // Only a byte not yet consumed counts: the last payload byte of a frame that
            // just ended is never held back.
            qsizetype end = size;
            if (size > start && data[size - 1] == marker1) --end;
            if (start < end) _onText(data.mid(start, end - start));
            _buffer = data.mid(end);
            return;
        }

        if (start < mark) _onText(data.mid(start, mark - start));

        if (size - mark < 4) {
            _buffer = data.mid(mark);
            return;
        }

        const int length = (quint8(data[mark + 2]) << 8) | quint8(data[mark + 3]);
        if (length > maxPayload) {
            // Not a header: drop the 0x94 and search again from the 0xC3, which then
            // comes out as text with whatever follows up to the next marker.
            start = mark + 1;
            continue;
        }

        const qsizetype end = mark + 4 + length;
        if (size < end) {
            _buffer = data.mid(mark);
            return;
        }
        _onFrame(data.mid(mark + 4, length));
        start = end;
    }
}
