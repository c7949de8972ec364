// The owner settings: limits by firmware, the status message and the order of the save.
#include "config/user_section.h"
#include "config/text_field_shape.h"
#include "config_fixture.h"
#include "store/tables/node.h"
#include "store/tables/nodes_table.h"

namespace {

// Support takes three conditions at once: firmware of at least 2.7.20, a true third argument, and
// metadata whose excluded modules lack the 0x8000 bit. The refused rows with a version each break
// one: 2.7.19 is one patch short, 2.8.0 is passed false, and 3.1.0 fails on the mask alone.
TEST(UserSectionTest, StatusMessageSupport) {
    durazodaze::DeviceMetadata excluded;
    excluded.set_excluded_modules(0x8000 | 0x1);
    durazodaze::DeviceMetadata other;
    // The mask shares bit 0x1 with the other metadata and is accepted, so 0x8000 is the bit that
    // decides.
    other.set_excluded_modules(0x1);
    struct Case {
        const char* firmware;
        // Null stands for metadata that is not known, which excludes nothing: 2.7.20 with null is
        // expected to be supported.
        const durazodaze::DeviceMetadata* metadata;
        bool present;
        bool expected;
    };
    // A fourth part such as ".abc" does not spoil the version comparison, and an empty version
    // counts as unsupported.
    const Case cases[] = {
        {"2.7.19", nullptr, true, false}, {"2.7.20", nullptr, true, true},   {"2.8.0", &other, true, true},
        {"2.8.0", nullptr, false, false}, {"3.1.0", &excluded, true, false}, {"2.7.20.abc", &other, true, true},
        {"", nullptr, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UserSection::supportsStatusMessage(QString::fromLatin1(c.firmware), c.metadata, c.present),
                  c.expected)
            << c.firmware;
    }
}

TEST(UserSectionTest, FieldsAndLimits) {
    const FieldShapes newer = UserSection::fields(QStringLiteral("2.8.0"), true);
    const FieldShapes older = UserSection::fields(QStringLiteral("2.7.15"), false);
    EXPECT_EQ(newer.size(), 4);
    EXPECT_EQ(older.size(), 3);
    // 26 letters and 4 digits, all ASCII, so 30 characters are also 30 bytes: over the newer limit
    // of 24, yet left whole for 2.7.15.
    const QString thirty = QStringLiteral("abcdefghijklmnopqrstuvwxyz1234");
    // The length is taken in UTF-8 because the limit counts bytes; a Cyrillic letter would use up
    // two of the 24.
    EXPECT_EQ(findShape(newer, QStringLiteral("longName"))->normalize(thirty).toText().toUtf8().size(), 24);
    EXPECT_EQ(findShape(older, QStringLiteral("longName"))->normalize(thirty), FieldValue(thirty));
    EXPECT_EQ(findShape(newer, QStringLiteral("longName"))->help(),
              std::optional<QString>(QStringLiteral("Long Name can be up to 24 bytes long.")));
    EXPECT_EQ(findShape(newer, QStringLiteral("shortName"))->normalize(QStringLiteral("ABCDE")),
              FieldValue(QStringLiteral("ABCD")));
    EXPECT_FALSE(findShape(newer, QStringLiteral("longName"))->group().has_value());

    Node own;
    own.num = 0x1234;
    own.longName = QStringLiteral("Моя нода");
    own.shortName = QStringLiteral("MY");
    own.isUnmessagable = true;
    const ValuesMap withStatus = UserSection::read(own, QStringLiteral("в пути"));
    EXPECT_EQ(withStatus.value(QStringLiteral("statusMessage")), FieldValue(QStringLiteral("в пути")));
    EXPECT_EQ(withStatus.value(QStringLiteral("isUnmessagable")), FieldValue(true));
    // Without a status the key is left out of the map, which keeps "no status" apart from an empty
    // one.
    EXPECT_FALSE(UserSection::read(own, std::nullopt).contains(QStringLiteral("statusMessage")));
}

// Stores an own node and reads the initial values from that same node, so a test changes a copy
// and the save finds only the test's edits by comparing the two maps.
class UserSaveTest : public NodeDbFixture {
protected:
    void SetUp() override {
        NodeDbFixture::SetUp();
        Node own;
        own.num = ownNum;
        own.longName = QStringLiteral("Old");
        own.shortName = QStringLiteral("OL");
        // No test edits this column; it is here to show that saving the names leaves it alone.
        own.hwModel = 43;
        awaitResult(db->nodes().upsertRow(own));
        initial = UserSection::read(own, QStringLiteral("status"));
    }

    // Queries the table anew at each call, so the checks see what the save stored; empty if the
    // row is missing.
    std::optional<Node> ownRow() {
        return awaitResult(db->nodes().selectOne(SqlExpr(QStringLiteral("\"num\" = ?"), {QVariant(qint64(ownNum))})));
    }

    static constexpr quint32 ownNum = 0x1234;
    ValuesMap initial;
};

TEST_F(UserSaveTest, OnlyTheStatus) {
    ScriptedRadio radio;
    ValuesMap values = initial;
    values.insert(QStringLiteral("statusMessage"), QStringLiteral("new"));
    QFuture<bool> done = UserSection::save(radio.admin(), *db, ownNum, values, initial);
    ASSERT_TRUE(finishes(done));
    EXPECT_TRUE(done.result());
    const QList<durazodaze::AdminMessage> sent = radio.messages();
    // The names equal their initial values, so no owner message follows the status.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].set_module_config().statusmessage().node_status(), "new");
}

// The status goes out first and must be acknowledged before the names: a timeout there ends the
// save with one message sent and the row untouched.
TEST_F(UserSaveTest, StatusThenNamesAndAnUnacknowledgedStatusStops) {
    ValuesMap values = initial;
    values.insert(QStringLiteral("statusMessage"), QStringLiteral("new"));
    values.insert(QStringLiteral("longName"), QStringLiteral("Новое имя"));
    {
        ScriptedRadio radio;
        radio.result = DeliveryResult(DeliveryStatus::timeout);
        QFuture<bool> done = UserSection::save(radio.admin(), *db, ownNum, values, initial);
        ASSERT_TRUE(finishes(done));
        EXPECT_FALSE(done.result());
        EXPECT_EQ(radio.sent.size(), 1);
        EXPECT_EQ(ownRow()->longName, QStringLiteral("Old"));
    }
    ScriptedRadio radio;
    // The failed save stored nothing, so the same two maps still describe both changes and the
    // retry sends both.
    QFuture<bool> done = UserSection::save(radio.admin(), *db, ownNum, values, initial);
    ASSERT_TRUE(finishes(done));
    EXPECT_TRUE(done.result());
    const QList<durazodaze::AdminMessage> sent = radio.messages();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_TRUE(sent[0].has_set_module_config());
    EXPECT_EQ(sent[1].set_owner().long_name(), "Новое имя");
    EXPECT_EQ(ownRow()->longName, QStringLiteral("Новое имя"));
}

TEST_F(UserSaveTest, OnlyTheNames) {
    ScriptedRadio radio;
    ValuesMap values = initial;
    values.insert(QStringLiteral("shortName"), QStringLiteral("NW"));
    values.insert(QStringLiteral("isUnmessagable"), true);
    QFuture<bool> done = UserSection::save(radio.admin(), *db, ownNum, values, initial);
    ASSERT_TRUE(finishes(done));
    EXPECT_TRUE(done.result());
    const QList<durazodaze::AdminMessage> sent = radio.messages();
    ASSERT_EQ(sent.size(), 1);
    const durazodaze::User& owner = sent[0].set_owner();
    // One owner message carries the names and the flag together, the unchanged long name included,
    // while the fields the user cannot edit stay unset.
    EXPECT_EQ(owner.long_name(), "Old");
    EXPECT_EQ(owner.short_name(), "NW");
    EXPECT_TRUE(owner.is_unmessagable());
    EXPECT_FALSE(owner.has_hw_model());
    EXPECT_FALSE(owner.has_id());
    const std::optional<Node> row = ownRow();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->shortName, QStringLiteral("NW"));
    EXPECT_TRUE(row->isUnmessagable);
    EXPECT_EQ(row->hwModel, 43);  // no other column changes

    // Not acknowledged: the row stays.
    ScriptedRadio refusing;
    refusing.result = DeliveryResult(DeliveryStatus::rejected);
    // The row already holds "NW" from the first save, so finding "NW" afterwards shows that the
    // refused "ZZ" was not written.
    values.insert(QStringLiteral("shortName"), QStringLiteral("ZZ"));
    QFuture<bool> refused = UserSection::save(refusing.admin(), *db, ownNum, values, initial);
    ASSERT_TRUE(finishes(refused));
    EXPECT_FALSE(refused.result());
    EXPECT_EQ(ownRow()->shortName, QStringLiteral("NW"));
}

}  // namespace
