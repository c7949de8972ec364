// The stream framer fed the same bytes whole and in chunks gives the same frames and the same
// text, and never a frame over the limit.
#include "core/transport/stream_framer.h"
#include "fuzz_check.h"

#include <QList>

#include <cstdint>

namespace {

struct Fed {
    QList<QByteArray> frames;
    QByteArray text;
};

Fed feed(const QByteArray& stream, int chunk) {
    Fed fed;
    StreamFramer framer([&](const QByteArray& payload) { fed.frames.append(payload); },
                        [&](const QByteArray& text) { fed.text += text; });
    for (qsizetype at = 0; at < stream.size(); at += chunk) framer.add(stream.mid(at, chunk));
    fed.text += framer.pending();
    return fed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int chunk = 1 + data[0] % 64;
    const QByteArray stream(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const Fed whole = feed(stream, int(stream.size()) + 1);
    const Fed chunked = feed(stream, chunk);
    FUZZ_CHECK(whole.frames == chunked.frames);
    FUZZ_CHECK(whole.text == chunked.text);
    for (const QByteArray& frame : whole.frames) FUZZ_CHECK(frame.size() <= StreamFramer::maxPayload);
    return 0;
}
