// Reading and writing the wire form: malformed bytes give an error and no message.

#include <gtest/gtest.h>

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

TEST(Wire, knownTagWithAnotherWireTypeIsRetainedNotTakenAsTheField) {
    // FromRadio.id is a varint; a fixed32 under its tag is kept aside and written back.
    const auto frame = fromBuffer<durazodaze::FromRadio>(bytesOf("0D 01 00 00 00"));
    EXPECT_FALSE(frame.has_id());
    EXPECT_EQ(hexOf(frame), dump("0D 01 00 00 00"));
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
