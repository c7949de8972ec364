// Node id text: "!" and eight lower-case hexadecimal digits.

#include <gtest/gtest.h>

#include "core/proto/node_id.h"

TEST(NodeId, eightLowerCaseHexDigitsAfterTheMark) {
    struct Case {
        quint64 nodeNum;
        const char* text;
    };
    const Case cases[] = {
        {0, "!00000000"},
        {2748, "!00000abc"},
        {0x12345678, "!12345678"},
        {0x80000000u, "!80000000"},
        {0xDEADBEEFu, "!deadbeef"},
        {broadcastNodeNum, "!ffffffff"},
        // Wider numbers are written in full, never cut.
        {0x100000000ull, "!100000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nodeIdString(c.nodeNum), QString::fromLatin1(c.text)) << c.nodeNum;
    }
}
