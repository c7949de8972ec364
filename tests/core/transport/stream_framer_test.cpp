/*
 * Checks how a byte stream is cut into frames and the text between them, and how a payload is
 * framed for sending. A recorder turns both framer callbacks into one tagged list, so the order of
 * frames relative to text is compared too. Tests feed one or more reads to the same framer and
 * then look at what it delivered and what it still holds back. The last test cuts one stream at
 * every inner position to show that read boundaries do not change the result.
 */
#include "core/transport/stream_framer.h"

#include <gtest/gtest.h>

#include <QString>

#include <vector>

namespace {

// What the framer delivered, in order: "F:" + hex payload or "T:" + hex text.
class FramerRecorder {
public:
    FramerRecorder()
        : framer([this](const QByteArray& p) { events.push_back("F:" + p.toHex()); },
                 [this](const QByteArray& t) { events.push_back("T:" + t.toHex()); }) {}

    // Declared before framer, so it is constructed first and destroyed last, and the callbacks
    // that write to it never outlive it.
    std::vector<QByteArray> events;
    StreamFramer framer;
};

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

}  // namespace

TEST(StreamFramerTest, FrameBuildsHeaderAndPayload) {
    EXPECT_EQ(StreamFramer::frame(hex("0a0b0c")).toHex(), QByteArray("94c300030a0b0c"));
    EXPECT_EQ(StreamFramer::frame(QByteArray()).toHex(), QByteArray("94c30000"));
    // The length is two bytes, high byte first: 512 is 0x0200, the largest payload accepted as a
    // frame.
    EXPECT_EQ(StreamFramer::frame(QByteArray(512, 'x')).left(4).toHex(), QByteArray("94c30200"));
}

// Each entry of reads is one separate call to add(); pending is what the framer must still hold
// after the last of them.
struct FramerCase {
    const char* name;
    std::vector<QByteArray> reads;  // hex
    std::vector<QByteArray> expected;
    QByteArray pending;  // hex
};

class StreamFramerCases : public ::testing::TestWithParam<FramerCase> {};

TEST_P(StreamFramerCases, DeliversInStreamOrder) {
    const FramerCase& c = GetParam();
    FramerRecorder r;
    for (const QByteArray& read : c.reads) r.framer.add(QByteArray::fromHex(read));
    EXPECT_EQ(r.events, c.expected);
    EXPECT_EQ(r.framer.pending().toHex(), c.pending);
}

// After "414294" the text 4142 is delivered at once, but the final 0x94 is held since it may start
// a marker: c3000155 then completes the frame 55, while 43 makes it the text 9443. A header with
// length 0x0258, that is 600, exceeds 512 and is not a frame; the search resumes behind its 0x94,
// so the text starts at c3 and the next real frame is still found. A payload is taken by length
// alone, so a marker inside it has no effect.
INSTANTIATE_TEST_SUITE_P(
    Cases, StreamFramerCases,
    ::testing::Values(
        FramerCase{"TextThenFrame",
                   {"4142"
                    "94c30002beef"},
                   {"T:4142", "F:beef"},
                   ""},
        FramerCase{"TwoFramesInOneRead",
                   {"94c3000101"
                    "94c300020203"},
                   {"F:01", "F:0203"},
                   ""},
        FramerCase{"SplitInHeaderAndPayload", {"94", "c30003aa", "bbcc"}, {"F:aabbcc"}, ""},
        FramerCase{"SplitInsideLengthBytes", {"94c300", "02", "11", "22"}, {"F:1122"}, ""},
        FramerCase{"IncompleteFrameWaits", {"94c30003aa"}, {}, "94c30003aa"},
        FramerCase{"TrailingMarkerByteCompletedByNextRead", {"414294", "c3000155"}, {"T:4142", "F:55"}, ""},
        FramerCase{"TrailingMarkerByteBecomesText", {"414294", "43"}, {"T:4142", "T:9443"}, ""},
        FramerCase{"OversizeHeaderIsText",
                   {"94c30258616263"
                    "94c3000177"},
                   {"T:c30258616263", "F:77"},
                   ""},
        FramerCase{"OversizeHeaderAtEndIsHeldAsText", {"94c3ffff"}, {"T:c3ffff"}, ""},
        FramerCase{"EmptyFrame", {"94c30000"}, {"F:"}, ""},
        FramerCase{"TextBetweenAndAfterFrames",
                   {"94c3000101"
                    "0d0a"
                    "94c3000102"
                    "6f6b"},
                   {"F:01", "T:0d0a", "F:02", "T:6f6b"},
                   ""},
        FramerCase{"MarkerInsidePayloadIsNotSearched",
                   {"94c3000494c30001"
                    "2a"},
                   {"F:94c30001", "T:2a"},
                   ""},
        // A frame whose last payload byte is 0x94: that byte belongs to the frame and must not
        // reappear in front of the next read.
        FramerCase{"PayloadEndingIn94NotHeldBack", {"94c300021194", "94c3000122"}, {"F:1194", "F:22"}, ""}),
    [](const ::testing::TestParamInfo<FramerCase>& info) { return std::string(info.param.name); });

TEST(StreamFramerTest, A512ByteFrameIsAFrameAnd513BytesAreText) {
    FramerRecorder exact;
    const QByteArray payload(512, '\x5a');
    // The short frame behind the payload proves that exactly 512 bytes were consumed; one more or
    // less would lose it.
    exact.framer.add(hex("94c30200") + payload + hex("94c3000101"));
    EXPECT_EQ(exact.events, (std::vector<QByteArray>{"F:" + payload.toHex(), "F:01"}));

    FramerRecorder over;
    // 0x0201 is 513, one over the limit, so header remainder and filler come out as text up to the
    // next marker.
    over.framer.add(hex("94c30201") + QByteArray(513, '\x5a') + hex("94c3000101"));
    EXPECT_EQ(over.events, (std::vector<QByteArray>{"T:" + (hex("c30201") + QByteArray(513, '\x5a')).toHex(), "F:01"}));
    EXPECT_TRUE(over.framer.pending().isEmpty());
}

TEST(StreamFramerTest, EveryByteSplitGivesTheSameResult) {
    const QByteArray stream =
        hex("424f4f540d0a"
            "94c30003010203"
            "6c6f67"
            "94c30000"
            "94c3000104"
            "2e");
    FramerRecorder whole;
    whole.framer.add(stream);

    // From 1 to size - 1, so both reads hold at least one byte.
    for (qsizetype cut = 1; cut < stream.size(); ++cut) {
        FramerRecorder split;
        split.framer.add(stream.left(cut));
        split.framer.add(stream.mid(cut));
        // Text may come in two pieces; frames and the joined text must be the same.
        std::vector<QByteArray> frames;
        // A cut after three bytes gives the text events 424f4f and 540d0a where the whole stream
        // gives one, so the tag is stripped and the bytes joined before comparing.
        QByteArray text;
        for (const QByteArray& e : split.events) {
            if (e.startsWith("F:"))
                frames.push_back(e);
            else
                text += QByteArray::fromHex(e.mid(2));
        }
        std::vector<QByteArray> wholeFrames;
        QByteArray wholeText;
        for (const QByteArray& e : whole.events) {
            if (e.startsWith("F:"))
                wholeFrames.push_back(e);
            else
                wholeText += QByteArray::fromHex(e.mid(2));
        }
        EXPECT_EQ(frames, wholeFrames) << "cut at " << cut;
        EXPECT_EQ(text, wholeText) << "cut at " << cut;
        // The stream ends in the text byte 2e, which cannot begin a marker, so no cut leaves
        // anything held back.
        EXPECT_TRUE(split.framer.pending().isEmpty()) << "cut at " << cut;
    }
}
