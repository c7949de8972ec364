// Reading and writing the wire form: malformed bytes give an error and no message.

#include <gtest/gtest.h>

#include <functional>

#include "core/proto/messages.h"
#include "wire_bytes.h"

using namespace protocol_test;

TEST(Wire, malformedBytesAreRefused) {
    const char* const cases[] = {
        "08",                                   // varint value missing
        "08 80",                                // varint cut off
        "08 80 80 80 80 80 80 80 80 80 80 01",  // varint longer than ten bytes
        "12 05 00",                             // length runs past the end
        "12 FF FF FF FF 0F",                    // length beyond any buffer (negative as int32)
        "0A",                                   // length missing
        "15 01 00",                             // fixed32 cut off
        "0E 00",                                // wire type 6 does not exist
        "0F 00",                                // wire type 7 does not exist
        "0C",                                   // end of a group that never started
        "0B 08 01",                             // group that never ends
        "00 01",                                // tag 0
        "12 01 20",                             // the nested message is cut off inside its own bytes
    };
    for (const char* wire : cases) {
        SCOPED_TRACE(wire);
        EXPECT_THROW(fromBuffer<durazodaze::FromRadio>(bytesOf(wire)), InvalidMessageError);
    }
}

TEST(Wire, errorNamesTheMessageType) {
    try {
        fromBuffer<durazodaze::AdminMessage>(bytesOf("12 05"));
        FAIL() << "parsed";
    } catch (const InvalidMessageError& error) {
        EXPECT_NE(std::string(error.what()).find("durazodaze.AdminMessage"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("2 bytes"), std::string::npos) << error.what();
    }
}

TEST(Wire, aWireTypeThatDoesNotFitItsTagIsRefused) {
    struct Case {
        const char* what;
        std::function<void()> parse;
    };
    const Case cases[] = {
        // FromRadio.id is a varint.
        {"fixed32 under a varint tag", [] { fromBuffer<durazodaze::FromRadio>(bytesOf("0D 01 00 00 00")); }},
        {"fixed64 under a varint tag",
         [] { fromBuffer<durazodaze::FromRadio>(bytesOf("09 01 00 00 00 00 00 00 00")); }},
        {"bytes under a varint tag", [] { fromBuffer<durazodaze::FromRadio>(bytesOf("0A 01 01")); }},
        {"a group under a varint tag", [] { fromBuffer<durazodaze::FromRadio>(bytesOf("0B 0C")); }},
        // FromRadio.packet is a message.
        {"varint under a message tag", [] { fromBuffer<durazodaze::FromRadio>(bytesOf("10 01")); }},
        // MeshPacket.from is fixed32, inside the frame's packet.
        {"varint under a fixed32 tag, one message down",
         [] { fromBuffer<durazodaze::FromRadio>(bytesOf("12 02 08 05")); }},
        // Data.payload is bytes, two messages down.
        {"varint under a bytes tag, two messages down",
         [] { fromBuffer<durazodaze::FromRadio>(bytesOf("12 04 22 02 10 01")); }},
        // RouteDiscovery.route is repeated fixed32 (packed or not): a varint fits neither.
        {"varint under a repeated fixed32 tag", [] { fromBuffer<durazodaze::RouteDiscovery>(bytesOf("08 01")); }},
        // LogRecord.level is an enumeration, a varint.
        {"fixed32 under an enumeration tag", [] { fromBuffer<durazodaze::LogRecord>(bytesOf("25 19 00 00 00")); }},
        // AdminMessage.sessionPasskey (101, bytes) outside the oneof; setOwner (32) inside it.
        {"varint under a bytes tag of the admin message",
         [] { fromBuffer<durazodaze::AdminMessage>(bytesOf("A8 06 01")); }},
        {"varint under an admin oneof member", [] { fromBuffer<durazodaze::AdminMessage>(bytesOf("80 02 01")); }},
        // Channel list of a channel set, the second entry wrong.
        {"varint under a tag of the second list entry",
         [] { fromBuffer<durazodaze::ChannelSet>(bytesOf("0A 02 08 01 0A 02 20 01")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(c.parse(), InvalidMessageError);
    }
}

TEST(Wire, whatFitsItsTagStillParses) {
    // A tag the schema does not list keeps any wire type and is written back.
    const auto unknownTag = fromBuffer<durazodaze::FromRadio>(bytesOf("A5 01 01 00 00 00"));
    EXPECT_EQ(hexOf(unknownTag), dump("A5 01 01 00 00 00"));
    // An enumeration number the schema does not list arrives as a varint under the field's tag.
    const auto unlisted = fromBuffer<durazodaze::LogRecord>(bytesOf("20 19"));
    EXPECT_FALSE(unlisted.has_level());
    EXPECT_EQ(hexOf(unlisted), dump("20 19"));
    // A packed field in its unpacked form, an unlisted number among packed enumeration values.
    EXPECT_EQ(fromBuffer<durazodaze::RouteDiscovery>(bytesOf("0D 01 00 00 00 0D 02 00 00 00")).route_size(), 2);
    EXPECT_EQ(hexOf(fromBuffer<durazodaze::LoRaPresetGroup>(bytesOf("0A 02 01 63"))), dump("0A 01 01 08 63"));
    // The same, one message down.
    const auto frame = fromBuffer<durazodaze::FromRadio>(bytesOf("32 02 20 19"));
    EXPECT_TRUE(frame.has_log_record());
    EXPECT_EQ(hexOf(frame), dump("32 02 20 19"));
}

TEST(Wire, aRefusedParseLeavesNoPartlyFilledMessage) {
    durazodaze::FromRadio frame;
    frame.set_id(7);
    const QByteArray bytes = bytesOf("08 05 12 02 08 05");
    EXPECT_FALSE(parseInto(frame, bytes.constData(), bytes.size()));
    EXPECT_EQ(frame.ByteSizeLong(), 0u);
}

TEST(Wire, emptyBytesAreAnEmptyMessage) {
    const auto frame = fromBuffer<durazodaze::FromRadio>(QByteArray());
    EXPECT_EQ(frame.ByteSizeLong(), 0u);
    EXPECT_TRUE(writeToBuffer(frame).isEmpty());
}

TEST(Wire, textThatIsNotUtf8StillParses) {
    // Radios send whatever their users typed; a broken text must not lose the frame.
    const auto record = fromBuffer<durazodaze::LogRecord>(bytesOf("0A 02 C3 28"));
    EXPECT_EQ(record.message(), std::string("\xC3\x28"));
}
