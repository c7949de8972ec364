// Protocol messages compared and hashed as values.

#include <gtest/gtest.h>

#include <QSet>

#include "core/proto/message_equality.h"
#include "core/proto/messages.h"
#include "wire_bytes.h"

using namespace protocol_test;
using namespace durazodaze;

// Checks that equality and hash depend on type, field values, presence and unlisted fields, and
// not on the order of the setter calls. Hash and equality have to agree, or a QSet would not find
// an equal message.
TEST(MessageEquality, sameFieldsSamePresenceAreEqual) {
    User a;
    a.set_long_name("Node");
    a.set_hw_model(HardwareModel::TBEAM);
    User b;
    b.set_hw_model(HardwareModel::TBEAM);
    b.set_long_name("Node");
    EXPECT_TRUE(a == b);
    EXPECT_EQ(messageHash(a), messageHash(b));

    QSet<User> set;
    set.insert(a);
    EXPECT_TRUE(set.contains(b));
}

TEST(MessageEquality, presenceAndRetainedFieldsCount) {
    NodeInfo unset;
    NodeInfo zero;
    zero.set_hops_away(0);
    // Both read as 0 hops, but one has the field set.
    EXPECT_FALSE(unset == zero);

    const auto plain = fromBuffer<LogRecord>(bytesOf("0A 01 61"));
    // 20 19 is tag 4 with the number 25. The level reads the same in both messages, so the
    // difference lies in the unlisted value that was kept.
    const auto withUnlisted = fromBuffer<LogRecord>(bytesOf("0A 01 61 20 19"));
    EXPECT_FALSE(plain == withUnlisted);
    EXPECT_EQ(withUnlisted.level(), plain.level());
}

TEST(MessageEquality, differentTypesAreNeverEqual) {
    // Both encode to nothing.
    EXPECT_FALSE(sameMessage(Heartbeat(), FileInfo()));
    EXPECT_NE(messageHash(Heartbeat()), messageHash(FileInfo()));
}

TEST(MessageEquality, deepCopyIsEqualAndIndependent) {
    FromRadio original;
    original.mutable_node_info()->mutable_user()->set_short_name("AB");
    FromRadio copy = original;
    EXPECT_TRUE(copy == original);
    // Edits a message two levels down, where a shallow copy would change the original too.
    copy.mutable_node_info()->mutable_user()->set_short_name("CD");
    EXPECT_EQ(original.node_info().user().short_name(), "AB");
    EXPECT_FALSE(copy == original);
}
