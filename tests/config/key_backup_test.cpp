// Key backups: the backup record and its JSON, the key backup file byte for byte and its three
// refusals, and the store of backups over a secure store kept in memory.
#include "config/key_backup.h"
#include "config/config_format_error.h"
#include "config/key_backup_file.h"
#include "config/key_backup_store.h"
#include "config/security_key.h"
#include "config_fixture.h"
#include "support/memory_secret_store.h"

namespace {

// RFC 7748's X25519 test key and its public key.
const QByteArray privateBytes = QByteArray::fromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
const QByteArray publicBytes = QByteArray::fromHex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
const QString privateText = QString::fromLatin1(privateBytes.toBase64());
const QString publicText = QString::fromLatin1(publicBytes.toBase64());

// Builds the record directly instead of through KeyBackup::make, which stamps the current time.
// Tests that compare bytes or sort order need a fixed time, given here in milliseconds since the
// epoch.
KeyBackup backupAt(quint32 num, qint64 ms, std::optional<QString> name = std::nullopt) {
    return KeyBackup{num, publicText, privateText, QDateTime::fromMSecsSinceEpoch(ms), std::move(name)};
}

// Turns the outcome of a decode into text that can be compared. The marker for an accepted file
// matches no refusal text, so a wrongly accepted file fails the comparison. Exceptions of other
// types are not caught here and fail the calling test.
QString formatError(const QByteArray& bytes) {
    try {
        KeyBackupFile::decode(bytes);
    } catch (const ConfigFormatError& e) {
        return e.message();
    }
    return QStringLiteral("(accepted)");
}

TEST(KeyBackupTest, MakeDerivesThePublicKey) {
    // The result arrives through a future. ASSERT_TRUE stops the test if that future fails, so
    // result() is only read after success.
    QFuture<std::optional<KeyBackup>> made = KeyBackup::make(171, privateText, QStringLiteral("Base"));
    ASSERT_TRUE(finishes(made));
    const std::optional<KeyBackup> backup = made.result();
    ASSERT_TRUE(backup);
    EXPECT_EQ(backup->num, 171u);
    EXPECT_EQ(backup->pub, publicText);
    EXPECT_EQ(backup->priv, privateText);
    // make takes the time from the clock, so the test allows a difference of one minute either
    // way.
    EXPECT_LE(qAbs(backup->time.msecsTo(QDateTime::currentDateTime())), 60000);
    // The node number is shown as eight lowercase hex digits with leading zeros: 171 is 0xab,
    // hence 000000ab.
    EXPECT_EQ(backup->label(), QStringLiteral("Base (!000000ab)"));

    // A key must decode to exactly 32 bytes, so 31 and 33 are both refused. A bad key is reported
    // as an empty optional in a future that finishes normally, not as a failed one.
    for (const QString& bad :
         {QString(), QStringLiteral("not base64!"), QString::fromLatin1(QByteArray(31, 'x').toBase64()),
          QString::fromLatin1(QByteArray(33, 'x').toBase64())}) {
        made = KeyBackup::make(1, bad);
        ASSERT_TRUE(finishes(made));
        EXPECT_FALSE(made.result().has_value()) << bad.toStdString();
    }
}

TEST(KeyBackupTest, JsonFormAndLabel) {
    const KeyBackup named = backupAt(171, 1700000000123, QStringLiteral("Дом"));
    // The JSON is compact and its members come in a fixed order, with the time as whole
    // milliseconds. Comparing bytes means that a change of order or spacing fails here.
    EXPECT_EQ(named.toJson().toJson(),
              QStringLiteral(R"({"num":171,"pub":"%1","priv":"%2","time":1700000000123,"name":"Дом"})")
                  .arg(publicText, privateText)
                  .toUtf8());
    // An empty name is still written out as a member, unlike an absent one, so the two survive a
    // round trip as different records. Their labels look alike: the number in parentheses with
    // nothing before it.
    const KeyBackup empty = backupAt(171, 1700000000000, QString());
    EXPECT_TRUE(empty.toJson().toJson().endsWith(R"("time":1700000000000,"name":""})"));
    EXPECT_EQ(empty.label(), QStringLiteral("(!000000ab)"));
    // The largest node number must stay unsigned all the way: the label shows ffffffff, and the
    // JSON ends right after the time because there is no name.
    const KeyBackup unnamed = backupAt(0xFFFFFFFF, 5);
    EXPECT_TRUE(unnamed.toJson().toJson().endsWith(R"("time":5})"));
    EXPECT_EQ(unnamed.label(), QStringLiteral("(!ffffffff)"));

    // Read back exactly, to the millisecond, the public key as stored.
    for (const KeyBackup& b : {named, empty, unnamed}) EXPECT_EQ(KeyBackup::fromJson(b.toJson().toJson()), b);
}

TEST(KeyBackupTest, FromJsonRefusesWhatIsNotABackup) {
    const QString priv31 = QString::fromLatin1(QByteArray(31, 'x').toBase64());
    const QString priv33 = QString::fromLatin1(QByteArray(33, 'x').toBase64());
    // Leaves out the number so that each case below can supply its own, which makes num the only
    // thing wrong in most of them.
    const QString good = QStringLiteral(R"("priv":"%1","time":1700000000000)").arg(privateText);
    const QString cases[] = {
        QStringLiteral("not json"),
        QStringLiteral("[]"),
        QStringLiteral(R"({"num":1,"priv":"%1","time":1})").arg(priv31),
        QStringLiteral(R"({"num":1,"priv":"%1","time":1})").arg(priv33),
        QStringLiteral(R"({"num":1,"priv":"%1"})").arg(privateText),  // no time
        QStringLiteral(R"({%1})").arg(good),                          // no num
        QStringLiteral(R"({"num":"1",%1})").arg(good),                // num as text
        QStringLiteral(R"({"num":1.5,%1})").arg(good),                // not whole
        QStringLiteral(R"({"num":-1,%1})").arg(good),                 // not a node number
        QStringLiteral(R"({"num":4294967296,%1})").arg(good),         // above 32 bits
        QStringLiteral(R"({"num":1,"pub":5,%1})").arg(good),
        QStringLiteral(R"({"num":1,"name":null,%1})").arg(good),
        QStringLiteral(R"({"num":1,"priv":"%1","time":"1"})").arg(privateText),
    };
    // Optional members are checked too: a numeric "pub" or a null "name" rejects the whole record,
    // although leaving either out is fine. Refusal is an empty optional, not an exception.
    for (const QString& text : cases)
        EXPECT_FALSE(KeyBackup::fromJson(text.toUtf8()).has_value()) << text.toStdString();

    // 4294967295 is the largest number accepted; one more is refused above. A missing public key
    // is left empty and is not derived from the private one, as make would do.
    const std::optional<KeyBackup> noPub =
        KeyBackup::fromJson(QStringLiteral(R"({"num":4294967295,%1})").arg(good).toUtf8());
    ASSERT_TRUE(noPub);
    EXPECT_EQ(noPub->num, 0xFFFFFFFFu);
    EXPECT_EQ(noPub->pub, QString());
    EXPECT_FALSE(noPub->name.has_value());
}

TEST(KeyBackupFileTest, ExactBytes) {
    // One backup has a name and the other has none, so the expected text covers both the written
    // and the omitted member.
    const QList<KeyBackup> backups{backupAt(171, 1700000000123, QStringLiteral("Дом")), backupAt(4660, 1700000000000)};
    // The layout is fixed: two spaces per level, no newline at the end, and Cyrillic written as
    // UTF-8 rather than as escapes. Both entries hold the same key pair, so the two placeholders
    // are each filled twice.
    const QString expected = QStringLiteral(
                                 "{\n"
                                 "  \"format\": \"tarvolt-mesh-keys\",\n"
                                 "  \"version\": 1,\n"
                                 "  \"keys\": [\n"
                                 "    {\n"
                                 "      \"num\": 171,\n"
                                 "      \"pub\": \"%1\",\n"
                                 "      \"priv\": \"%2\",\n"
                                 "      \"time\": 1700000000123,\n"
                                 "      \"name\": \"Дом\"\n"
                                 "    },\n"
                                 "    {\n"
                                 "      \"num\": 4660,\n"
                                 "      \"pub\": \"%1\",\n"
                                 "      \"priv\": \"%2\",\n"
                                 "      \"time\": 1700000000000\n"
                                 "    }\n"
                                 "  ]\n"
                                 "}")
                                 .arg(publicText, privateText);
    EXPECT_EQ(KeyBackupFile::encode(backups), expected.toUtf8());
    EXPECT_EQ(KeyBackupFile::decode(KeyBackupFile::encode(backups)), backups);
    // An empty list stays on one line as a pair of brackets, without the line break that a filled
    // list has after the opening one.
    EXPECT_EQ(KeyBackupFile::encode({}),
              QByteArray("{\n  \"format\": \"tarvolt-mesh-keys\",\n  \"version\": 1,\n  \"keys\": []\n}"));
    // Texts with brackets, commas and quotes stay as they are.
    const KeyBackup tricky = backupAt(1, 2, QStringLiteral("a, {b}: [\"c\"]"));
    EXPECT_EQ(KeyBackupFile::decode(KeyBackupFile::encode({tricky})), QList<KeyBackup>{tricky});
}

TEST(KeyBackupFileTest, FileName) {
    // The number takes the same zero-padded hex form as in the label, but without the exclamation
    // mark.
    EXPECT_EQ(KeyBackupFile::fileName(171), QStringLiteral("durazodaze-key-000000ab.json"));
    EXPECT_EQ(KeyBackupFile::fileName(0xA1B2C3D4), QStringLiteral("durazodaze-key-a1b2c3d4.json"));
}

TEST(KeyBackupFileTest, ReadingRules) {
    // This entry has no public key and is still valid, so the cases that use it test the file's
    // outer members and not the entry.
    const QString key = QStringLiteral(R"({"num":171,"priv":"%1","time":1700000000000})").arg(privateText);
    auto file = [](const QString& body) { return body.toUtf8(); };
    const QString notABackup = QStringLiteral("Файл не похож на резервную копию ключа");
    const QString newer = QStringLiteral("Файл сохранён более новой версией приложения");
    const QString noKeys = QStringLiteral("В файле нет ключей");
    // An empty result marks a file that must be accepted; otherwise the field holds the exact
    // refusal message.
    struct Case {
        QByteArray bytes;
        QString result;
    };
    // The first case has a byte that is not valid UTF-8, which refuses the file whatever else it
    // holds. A missing or foreign format gives the first message even when the version is right. A
    // version that is missing, text, fractional or above 1 counts as newer, while 0 and -3 are
    // accepted. A file without one usable entry, or without the list itself, has no keys.
    const Case cases[] = {
        {QByteArray("{\"format\":\"tarvolt-mesh-keys\",\"version\":1,\"keys\":[],\"x\":\"\xff\"}"), notABackup},
        {file(QStringLiteral("not json")), notABackup},
        {file(QStringLiteral("[1]")), notABackup},
        {file(QStringLiteral(R"({"version":1,"keys":[%1]})").arg(key)), notABackup},
        {file(QStringLiteral(R"({"format":"other","version":1,"keys":[%1]})").arg(key)), notABackup},
        {file(QStringLiteral(R"({"format":"tarvolt-mesh-keys","keys":[%1]})").arg(key)), newer},
        {file(QStringLiteral(R"({"format":"tarvolt-mesh-keys","version":2,"keys":[%1]})").arg(key)), newer},
        {file(QStringLiteral(R"({"format":"tarvolt-mesh-keys","version":"1","keys":[%1]})").arg(key)), newer},
        {file(QStringLiteral(R"({"format":"tarvolt-mesh-keys","version":1.5,"keys":[%1]})").arg(key)), newer},
        {file(QStringLiteral(R"({"format":"tarvolt-mesh-keys","version":1,"keys":[1,2,"x"]})")), noKeys},
        {file(QStringLiteral(R"({"format":"tarvolt-mesh-keys","version":1})")), noKeys},
        {file(QStringLiteral(R"({"format":"tarvolt-mesh-keys","version":1,"keys":[{"num":-5,"priv":"%1","time":1}]})")
                  .arg(privateText)),
         noKeys},
        {file(QStringLiteral(R"({"format":"tarvolt-mesh-keys","version":0,"keys":[%1]})").arg(key)), QString()},
        {file(QStringLiteral(R"({"format":"tarvolt-mesh-keys","version":-3,"keys":[%1]})").arg(key)), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        if (c.result.isEmpty()) {
            // The accepted files hold one entry each, so the size also shows that the entry was
            // read.
            EXPECT_EQ(KeyBackupFile::decode(c.bytes).size(), 1);
        } else {
            EXPECT_EQ(formatError(c.bytes), c.result);
        }
    }

    // A key list that is no array fails, but not with a text of the format's refusals.
    for (const QString& keys : {QStringLiteral(R"({"a":%1})").arg(key), QStringLiteral(R"("x")"), QStringLiteral("7"),
                                QStringLiteral("null")}) {
        SCOPED_TRACE(keys.toStdString());
        const QByteArray bytes =
            file(QStringLiteral(R"({"format":"tarvolt-mesh-keys","version":1,"keys":%1})").arg(keys));
        // Handlers are tried in order, so a ConfigFormatError lands in the first one and fails the
        // test. Any other standard exception must carry the message about the key list. An absent
        // list is different: it gives the refusal for a file without keys, whereas an explicit
        // null ends up here.
        try {
            KeyBackupFile::decode(bytes);
            ADD_FAILURE() << "accepted";
        } catch (const ConfigFormatError& e) {
            ADD_FAILURE() << e.message().toStdString();
        } catch (const std::exception& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("поле «keys» в файле — не список ключей"));
        }
    }

    // Bad entries are skipped; two backups of one node both stay.
    const QByteArray mixed =
        file(QStringLiteral(R"({"format":"tarvolt-mesh-keys","version":1,"keys":[7,%1,{"num":1},%1]})").arg(key));
    // The number 7 is no object and {"num":1} lacks a key and a time, so only the two copies of
    // the valid entry remain. They are identical and still not merged.
    const QList<KeyBackup> read = KeyBackupFile::decode(mixed);
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].num, 171u);
    EXPECT_EQ(read[0].pub, QString());
}

class KeyBackupStoreTest : public ::testing::Test {
protected:
    // The test and the store share this object, so tests can inspect entries or plant them without
    // going through the store. It must be declared before the store, whose initializer uses it.
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    KeyBackupStore store{secrets};

    // Uses EXPECT_TRUE because ASSERT_TRUE needs a function returning void. After a failure the
    // code therefore still goes on to result().
    QList<KeyBackup> all() {
        QFuture<QList<KeyBackup>> listed = store.all();
        EXPECT_TRUE(finishes(listed));
        return listed.result();
    }
};

TEST_F(KeyBackupStoreTest, SaveListNewestFirstAndDelete) {
    EXPECT_TRUE(all().isEmpty());
    QFuture<std::optional<KeyBackup>> first = store.save(171, privateText, QStringLiteral("A"));
    ASSERT_TRUE(finishes(first));
    ASSERT_TRUE(first.result());
    // Each backup is stored under "keyBackup." plus the decimal node number, as the same compact
    // JSON that toJson produces.
    EXPECT_EQ(secrets->entries().value(QStringLiteral("keyBackup.171")), first.result()->toJson().toJson());

    // Later backups sort first; a second save of a node replaces its entry.
    secrets->write(QStringLiteral("keyBackup.5"), backupAt(5, 1000).toJson().toJson());
    // Node 5 is planted by hand because save would stamp it with the current time. Its time of
    // 1000 ms after the epoch makes it older than any fresh save. The index is a JSON array of
    // node numbers and has to name the planted entry as well.
    secrets->write(KeyBackupStore::indexKey(), "[171,5]");
    QFuture<std::optional<KeyBackup>> again = store.save(171, privateText, QStringLiteral("B"));
    ASSERT_TRUE(finishes(again));
    QList<KeyBackup> listed = all();
    // Two entries after three writes: the second save of 171 replaced the first and did not add
    // its number to the index again.
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].name, std::optional<QString>(QStringLiteral("B")));
    EXPECT_EQ(listed[1].num, 5u);

    // Removal has to touch two places, the entry itself and its number in the index, which goes
    // from [171,5] to [5].
    ASSERT_TRUE(finishes(store.remove(171)));
    listed = all();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].num, 5u);
    EXPECT_FALSE(secrets->entries().contains(QStringLiteral("keyBackup.171")));
    EXPECT_EQ(secrets->entries().value(KeyBackupStore::indexKey()), QByteArray("[5]"));
}

TEST_F(KeyBackupStoreTest, UnreadableEntriesAreSkippedAndKept) {
    const QByteArray bad31 = QStringLiteral(R"({"num":7,"priv":"%1","time":1})")
                                 .arg(QString::fromLatin1(QByteArray(31, 'x').toBase64()))
                                 .toUtf8();
    secrets->write(QStringLiteral("keyBackup.7"), bad31);
    secrets->write(QStringLiteral("keyBackup.8"), QStringLiteral(R"({"num":8,"priv":"%1"})").arg(privateText).toUtf8());
    secrets->write(QStringLiteral("keyBackup.9"), backupAt(9, 50).toJson().toJson());
    // Every number but 9 is unusable in its own way: 7 has a 31-byte key, 8 has no time, and 10
    // has no entry at all. None of them makes the listing fail.
    secrets->write(KeyBackupStore::indexKey(), "[7,8,9,10]");
    const QList<KeyBackup> listed = all();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].num, 9u);
    // Listing only reads. An entry that cannot be parsed stays in the secure store and is not
    // cleaned up.
    EXPECT_TRUE(secrets->entries().contains(QStringLiteral("keyBackup.7")));
}

TEST_F(KeyBackupStoreTest, ABadKeyWritesNothing) {
    // The text is valid base64 but decodes to only 3 bytes. The future still finishes normally
    // with an empty result, and neither an entry nor an index is written.
    QFuture<std::optional<KeyBackup>> saved = store.save(1, QStringLiteral("AAAA"));
    ASSERT_TRUE(finishes(saved));
    EXPECT_FALSE(saved.result().has_value());
    EXPECT_TRUE(secrets->entries().isEmpty());
}

TEST_F(KeyBackupStoreTest, FailuresOfTheSecureStoreReachTheCaller) {
    // An unreachable secure store makes the future itself fail with an error text. This keeps it
    // distinct from an empty list or a refused key, both of which finish normally.
    secrets->setReachable(false);
    QString error;
    EXPECT_FALSE(finishes(store.all(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(finishes(store.save(171, privateText), &error));
    EXPECT_FALSE(finishes(store.remove(171), &error));
    // The store goes on once the secure store answers again.
    secrets->setReachable(true);
    // The three failed calls must not block later ones. Exactly one backup is listed afterwards,
    // so the failed save left nothing behind to be counted.
    ASSERT_TRUE(finishes(store.save(171, privateText)));
    EXPECT_EQ(all().size(), 1);
}

TEST_F(KeyBackupStoreTest, OperationsRunInOrder) {
    // Saves of several nodes asked for at once all land in the list.
    QList<QFuture<std::optional<KeyBackup>>> saves;
    // None of these saves is awaited before the next one starts, and all of them update the same
    // index. If two read it before either wrote, one number would be lost.
    for (quint32 num = 1; num <= 5; ++num) saves << store.save(num, privateText);
    // Requested while the saves may still be pending. If it overtook the save of node 3, that node
    // would be back in the list and the count would be 5.
    QFuture<void> removed = store.remove(3);
    for (auto& s : saves) ASSERT_TRUE(finishes(s));
    ASSERT_TRUE(finishes(removed));
    EXPECT_EQ(all().size(), 4);
    // The index keeps the order in which the saves were requested, with 3 taken out: 1 to 5
    // becomes [1,2,4,5].
    EXPECT_EQ(secrets->entries().value(KeyBackupStore::indexKey()), QByteArray("[1,2,4,5]"));
}

}  // namespace
