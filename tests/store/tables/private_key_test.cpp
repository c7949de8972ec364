/*
 * Tests that the private key in a security section is kept out of the database file and put back
 * on reading. The first group works on bytes alone: strip takes the key out of the section and
 * merge returns it. The second group goes through the config blob table, where a write stores the
 * stripped section and hands the key to the vault, and a read joins the two again. Those tests
 * look at three places: the raw column, the entries of the secure store, and the journal that
 * receives complaints. Closing and reopening the handles stands for a new run of the program.
 */
#include "store/tables/config_blobs_table.h"
#include "store/tables/invalid_data_error.h"
#include "store/tables/security_blob_wire.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

namespace {

// Builds one protobuf field: key byte, length, payload. The key is written as a single byte, which
// holds for tags up to 15: tag 8 gives (8 << 3) | 2 = 0x42, while tag 16 would need a second byte.
QByteArray lengthDelimited(int tag, const QByteArray& payload) {
    QByteArray out;
    out.append(char((tag << 3) | 2));
    quint64 n = quint64(payload.size());
    // Length as a varint, lowest seven bits first, with the high bit set while more bytes follow.
    // 200 becomes 0xc8 0x01; an empty payload skips the loop and gets a single zero byte.
    while (n >= 0x80) {
        out.append(char((n & 0x7f) | 0x80));
        n >>= 7;
    }
    out.append(char(n));
    return out + payload;
}

// The two keys repeat different letters, so a search for one in a blob can't match the other.
const QByteArray kPublic(32, 'P');
const QByteArray kPrivate(32, 'K');
const QByteArray kAdminSlots = QByteArray::fromHex("1a001a001a00");
const QByteArray kManaged = QByteArray::fromHex("2001");

// A Config whose member is the security section, fields in tag order.
QByteArray securitySection(const QByteArray& privateKey, bool withKeyField = true) {
    QByteArray security = lengthDelimited(1, kPublic);
    // Leaving the field out and writing it with an empty key give different bytes: the empty one
    // still takes a key byte and a zero length. Tests below rely on both forms.
    if (withKeyField) security += lengthDelimited(2, privateKey);
    security += kAdminSlots + kManaged;
    return lengthDelimited(8, security);
}

// Adds helpers for both views of a section: storedData shows what the file holds, read shows what
// the table's callers get.
class PrivateKeyTest : public StoreFixture {
protected:
    QByteArray storedData(AppDatabase& db, const QString& key) {
        // Plain SQL goes around the table class, which would merge the key back in and hide what
        // was really stored. The row must exist, since first() needs a non-empty list.
        return rows(db, "SELECT \"data\" FROM \"config_blobs\" WHERE \"key\" = ?", {key})
            .first()
            .value(u"data")
            .toByteArray();
    }
    void save(AppDatabase& db, const QByteArray& section) {
        awaitResult(db.configBlobs().upsert(
            ConfigBlobsCompanion::insert("config.security", section, QDateTime::currentDateTime())));
    }
    // Dereferences the optional result unchecked, so a section must have been saved before.
    QByteArray read(AppDatabase& db) { return awaitResult(db.configBlobs().get("config.security"))->data; }
};

}  // namespace

// ---- wire edits ----------------------------------------------------------------------------------

TEST(SecurityBlobWire, StripAndMergeGiveBackTheOriginalBytes) {
    const QByteArray original = securitySection(kPrivate);
    const SecurityBlobWire::Split split = SecurityBlobWire::strip(original);
    ASSERT_TRUE(split.key.has_value());
    EXPECT_EQ(*split.key, kPrivate);
    // The whole field goes, not just its payload, and the length of the enclosing section is
    // rewritten to match.
    EXPECT_EQ(split.blob, securitySection({}, false));
    EXPECT_FALSE(split.blob.contains(kPrivate));
    // Byte equality means merge must also put the key back in its old place, between the public
    // key and the fields that follow.
    EXPECT_EQ(SecurityBlobWire::merge(split.blob, *split.key), original);

    // The section's length crosses a varint boundary when the key goes and comes back.
    const QByteArray longKey(200, 'L');
    const QByteArray big = securitySection(longKey);
    const auto bigSplit = SecurityBlobWire::strip(big);
    // The key field takes 203 bytes: one key byte, two for the length 200, and the key. One more
    // goes because the section shrinks from 245 to 42 bytes, and its own length then fits in one
    // byte instead of two.
    EXPECT_EQ(bigSplit.blob.size(), big.size() - 203 - 1);
    EXPECT_EQ(SecurityBlobWire::merge(bigSplit.blob, longKey), big);

    // Key as the last field of the section.
    const QByteArray keyLast = lengthDelimited(8, lengthDelimited(1, kPublic) + lengthDelimited(2, kPrivate));
    // Here no field follows the key, so merge has to append it at the end of the section.
    EXPECT_EQ(SecurityBlobWire::merge(SecurityBlobWire::strip(keyLast).blob, kPrivate), keyLast);
}

TEST(SecurityBlobWire, SectionsWithoutAKeyStayAsTheyAre) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // An empty key counts as no key, but its field stays in the blob. Were it removed, a later
    // read could not return the bytes that were given.
    const QList<Case> cases = {
        {"other section", lengthDelimited(6, QByteArray::fromHex("0801"))},
        {"no key field", securitySection({}, false)},
        {"empty key", securitySection(QByteArray())},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases) {
        const auto split = SecurityBlobWire::strip(c.bytes);
        EXPECT_FALSE(split.key.has_value()) << c.name;
        EXPECT_EQ(split.blob, c.bytes) << c.name;
    }
    // Merge leaves alone what it cannot or need not change.
    EXPECT_EQ(SecurityBlobWire::merge(securitySection(kPrivate), "other"), securitySection(kPrivate));
    // Without a security member there is nowhere to put the key, and merge must not create one.
    EXPECT_EQ(SecurityBlobWire::merge(lengthDelimited(6, "x"), kPrivate), lengthDelimited(6, "x"));
    // A varint that breaks off after its first byte. Merge returns such input unchanged and does
    // not throw.
    EXPECT_EQ(SecurityBlobWire::merge("\xff", kPrivate), QByteArray("\xff"));
}

TEST(SecurityBlobWire, UnknownFieldsOfEveryWireFormDoNotHideTheKey) {
    // Unknown fields in the security member and beside it: a group (start/end group), a fixed64,
    // a fixed32 and a varint. The key must still come out, and the unknown fields stay.
    const QByteArray group = QByteArray::fromHex("fb06") + lengthDelimited(1, "g") + QByteArray::fromHex("fc06");
    const QByteArray fixed64 = QByteArray::fromHex("f9060102030405060708");
    const QByteArray fixed32 = QByteArray::fromHex("fd0601020304");
    const QByteArray varint = QByteArray::fromHex("f00601");
    for (const QByteArray& unknown : {group, fixed64, fixed32, varint}) {
        // The unknown field comes after the key and again after the section, so strip has to carry
        // it over at both levels.
        const QByteArray inner = lengthDelimited(1, kPublic) + lengthDelimited(2, kPrivate) + unknown;
        const QByteArray section = lengthDelimited(8, inner) + unknown;
        const auto split = SecurityBlobWire::strip(section);
        ASSERT_EQ(split.key, kPrivate) << unknown.toHex().constData();
        EXPECT_FALSE(split.blob.contains(kPrivate));
        EXPECT_TRUE(split.blob.contains(unknown));
        // Only the key is compared after the round trip, so this test does not fix where merge
        // puts it among unknown fields.
        EXPECT_EQ(SecurityBlobWire::strip(SecurityBlobWire::merge(split.blob, kPrivate)).key, kPrivate);
    }
}

TEST(SecurityBlobWire, ASectionThatDoesNotParseIsRefused) {
    // The first input ends inside the key: 2 bytes of section header, 34 of public key, 2 of key
    // header, then 2 of the key's 32 bytes. The last one opens a group that never ends, with the
    // key inside it.
    for (const QByteArray& bytes : {securitySection(kPrivate).left(40), QByteArray::fromHex("43"),
                                    QByteArray::fromHex("fb06") + lengthDelimited(2, kPrivate)}) {
        // Strip must throw and not return the input as keyless, because the caller would then
        // store bytes that may still contain the key.
        EXPECT_THROW(SecurityBlobWire::strip(bytes), InvalidDataError) << bytes.toHex().constData();
        EXPECT_EQ(SecurityBlobWire::merge(bytes, kPrivate), bytes);
    }
}

TEST(SecurityBlobWire, EveryCopyOfTheKeyIsRemoved) {
    // Two security members (a parser merges them); the last key is the one a reader sees.
    const QByteArray twice = lengthDelimited(8, lengthDelimited(2, "first")) + securitySection(kPrivate);
    const auto split = SecurityBlobWire::strip(twice);
    EXPECT_EQ(split.key, kPrivate);
    EXPECT_FALSE(split.blob.contains("first"));
    EXPECT_FALSE(split.blob.contains(kPrivate));
    EXPECT_EQ(SecurityBlobWire::strip(SecurityBlobWire::merge(split.blob, kPrivate)).key, kPrivate);
}

// ---- the table -------------------------------------------------------------------------------------

TEST_F(PrivateKeyTest, StoredSectionHasNoKeyAndReadsMergeItBack) {
    const QByteArray section = securitySection(kPrivate);
    save(*node, section);
    EXPECT_FALSE(storedData(*node, "config.security").contains(kPrivate));
    // The entry name ends in the node database's name, which keeps the keys of several nodes apart
    // in one store.
    EXPECT_EQ(secrets->entries().value("privateKey.node_5"), kPrivate);

    EXPECT_EQ(read(*node), section);
    // Single reads, lists and watches each have to merge the key, so all three are tried.
    const QList<ConfigBlob> all = awaitResult(node->configBlobs().all());
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].data, section);

    Collector<std::optional<ConfigBlob>> watched;
    watched.query = node->configBlobs().watch("config.security", &watched.context,
                                              [&](const std::optional<ConfigBlob>& b) { watched.results.append(b); });
    // Fatal because the next line takes the first result, which would not exist after a timeout.
    ASSERT_TRUE(watched.waitForCount(1));
    EXPECT_EQ(watched.results[0]->data, section);
    EXPECT_TRUE(journal.isEmpty());
}

TEST_F(PrivateKeyTest, OtherSectionsAreStoredAsGiven) {
    // The payload holds the same bytes as the private key. They must stay, since this is not the
    // security section and matching bytes alone are no reason to strip.
    const QByteArray lora = lengthDelimited(6, QByteArray::fromHex("0801") + kPrivate);
    awaitResult(
        node->configBlobs().upsert(ConfigBlobsCompanion::insert("config.lora", lora, QDateTime::currentDateTime())));
    EXPECT_EQ(storedData(*node, "config.lora"), lora);
    EXPECT_EQ(awaitResult(node->configBlobs().get("config.lora"))->data, lora);
    // Neither the write nor the read of another section may touch the secure store.
    EXPECT_EQ(secrets->operationCount(), 0);
}

// A later run (new handles, new vault) finds the key in the secure store.
TEST_F(PrivateKeyTest, KeyComesBackFromTheSecureStoreInALaterRun) {
    save(*node, securitySection(kPrivate));
    // The node handle goes first because it was opened with a pointer to the application database.
    node.reset();
    app.reset();
    app = open("durazodaze", nullptr);
    // The new vault starts without the test's store and must get it before the first read of the
    // section.
    app->privateKeys().setStore(secrets);
    node = open("node_5", app.get());
    // The save in the first run already used the store, so only the difference from here on is
    // counted.
    const int before = secrets->operationCount();

    Collector<std::optional<ConfigBlob>> watched;
    watched.query = node->configBlobs().watch("config.security", &watched.context,
                                              [&](const std::optional<ConfigBlob>& b) { watched.results.append(b); });
    EXPECT_EQ(read(*node), securitySection(kPrivate));
    ASSERT_TRUE(watched.waitForCount(1));
    EXPECT_EQ(watched.results[0]->data, securitySection(kPrivate));
    EXPECT_EQ(secrets->operationCount(), before + 1);  // one read, then from memory

    // Another node's section has its own entry.
    auto other = open("node_6", app.get());
    // Uses another key value, so a mix-up between the two nodes' entries would show in the reads
    // below.
    save(*other, securitySection(kPublic));
    EXPECT_EQ(read(*other), securitySection(kPublic));
    EXPECT_EQ(read(*node), securitySection(kPrivate));
}

TEST_F(PrivateKeyTest, UnreachableSecureStoreKeepsTheKeyInMemoryForTheRun) {
    // Set before the save, so the key never reaches the store. The setting also lasts through the
    // second run below.
    secrets->setReachable(false);
    save(*node, securitySection(kPrivate));
    // A failing store must not lead to the key being written to the file instead.
    EXPECT_FALSE(storedData(*node, "config.security").contains(kPrivate));
    EXPECT_EQ(read(*node), securitySection(kPrivate));
    // The complaint may arrive after the save has finished, so the test waits for it before
    // reading the first line.
    ASSERT_TRUE(waitFor([&] { return !journal.isEmpty(); }));
    EXPECT_TRUE(journal.first().startsWith(QStringLiteral("Хранилище ключей: ")));
    EXPECT_TRUE(journal.first().contains(QStringLiteral("только в памяти")));
    // The vault remembers that this entry was not persisted and will be gone after the run.
    EXPECT_TRUE(app->privateKeys().isMemoryOnly("privateKey.node_5"));

    // The next run cannot read it either: the section comes back without the key, and says so.
    node.reset();
    app.reset();
    // Emptied so that the count of one below covers the second run only.
    journal.clear();
    app = open("durazodaze", nullptr);
    app->privateKeys().setStore(secrets);
    // The journal belongs to the vault of the old handle, so the new one needs it set again or its
    // complaint would go unseen.
    app->privateKeys().setJournal([this](const QString& line) { journal.append(line); });
    node = open("node_5", app.get());
    EXPECT_EQ(read(*node), securitySection({}, false));
    ASSERT_EQ(journal.size(), 1);
    EXPECT_TRUE(journal.first().contains(QStringLiteral("не прочитан")));
}

TEST_F(PrivateKeyTest, SectionWithoutKeyForgetsTheOldOne) {
    save(*node, securitySection(kPrivate));
    // Saving a section with an empty key means the key was cleared, so the entry from the first
    // save has to go as well.
    save(*node, securitySection(QByteArray()));
    // Had the old key survived in memory, this read could bring it back.
    EXPECT_EQ(read(*node), securitySection(QByteArray()));
    // The entry may leave the store later than the save returns, hence the wait.
    ASSERT_TRUE(waitFor([&] { return !secrets->entries().contains("privateKey.node_5"); }));
    save(*node, securitySection({}, false));
    EXPECT_EQ(read(*node), securitySection({}, false));
}

TEST_F(PrivateKeyTest, ASectionThatDoesNotParseIsNotStoredAndTheOldKeyStays) {
    save(*node, securitySection(kPrivate));
    // The key sits inside a group that never ends, so strip can't separate it from the rest.
    const QByteArray broken = QByteArray::fromHex("fb06") + lengthDelimited(2, kPrivate);
    // The refusal has to come before either the row or the vault changes. The checks below find
    // the first save intact in the file, in reads and in the secure store.
    EXPECT_THROW(awaitResult(node->configBlobs().upsert(
                     ConfigBlobsCompanion::insert("config.security", broken, QDateTime::currentDateTime()))),
                 InvalidDataError);
    EXPECT_FALSE(storedData(*node, "config.security").contains(kPrivate));
    EXPECT_EQ(read(*node), securitySection(kPrivate));
    EXPECT_EQ(secrets->entries().value("privateKey.node_5"), kPrivate);
}

// Settings and keys of node databases live with the application database's vault.
TEST_F(PrivateKeyTest, NodeHandlesShareTheApplicationVault) {
    // Compares addresses: both handles must use the same vault object, not two with equal content.
    // That is why the tests above set the store on the application handle only.
    EXPECT_EQ(&node->privateKeys(), &app->privateKeys());
    EXPECT_EQ(node->configBlobs().secretEntry(), QStringLiteral("privateKey.node_5"));
    EXPECT_EQ(app->configBlobs().secretEntry(), QStringLiteral("privateKey.durazodaze"));
}
