// The security section and the key functions.
#include "config/security_section.h"
#include "config/choice_field_shape.h"
#include "config/security_key.h"
#include "config/settings_form.h"
#include "config_fixture.h"

namespace {

// Checks the key functions against a published key pair, then the strict base64 text of a key,
// then the security section from reading a message to saving it. The section tests start from the
// one message of storedSecurity: they read it into a values map, edit entries, and pass message
// and map together to apply or save. Both answer through futures, so a bad private key shows up as
// a failed future whose text is compared. The save tests add a scripted radio and the fixture's
// database, to see what was sent and what was stored.
QByteArray fromHex(const char* hex) { return QByteArray::fromHex(QByteArray(hex)); }

// Waits for the future and returns its result. A failed wait is recorded but does not stop the
// function, and result() rethrows the exception of a failed future, so this suits only calls that
// should succeed; the failing ones use finishes with an error text.
template <class T>
T finishedResult(QFuture<T> future) {
    EXPECT_TRUE(finishes(future));
    return future.result();
}

TEST(SecurityKeyTest, Rfc7748Vector) {
    // Alice's key pair of RFC 7748, section 6.1.
    const QByteArray alicePrivate = fromHex("7707424a079a42c75475c4f8a03391df5bd0a774af47a81c34a6d18b90bf13eb");
    const QByteArray alicePublic = fromHex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    EXPECT_EQ(SecurityKey::publicKeyOf(alicePrivate), std::optional<QByteArray>(alicePublic));
    // The variant that answers through a future must agree with the direct one.
    EXPECT_EQ(finishedResult(SecurityKey::publicFor(alicePrivate)), std::optional<QByteArray>(alicePublic));
    EXPECT_EQ(SecurityKey::publicKeyOf(alicePrivate.left(31)), std::nullopt);
    // Appends a zero byte, giving 33 bytes. A key of the wrong length is refused, not cut or
    // padded to 32.
    EXPECT_EQ(SecurityKey::publicKeyOf(alicePrivate + '\0'), std::nullopt);
}

TEST(SecurityKeyTest, GeneratedKeysAreClamped) {
    QSet<QByteArray> seen;
    for (int i = 0; i < 64; ++i) {
        const QByteArray key = SecurityKey::generatePrivate();
        // Stops the test here on a wrong size, because key[31] is read below.
        ASSERT_EQ(key.size(), 32);
        // X25519 clamping: the lowest three bits of the first byte are clear, which makes the
        // number a multiple of 8.
        EXPECT_EQ(quint8(key[0]) & 0x07, 0);
        EXPECT_EQ(quint8(key[31]) & 0x80, 0);
        // With bit 7 clear and bit 6 set, the last byte lies between 0x40 and 0x7F.
        EXPECT_EQ(quint8(key[31]) & 0x40, 0x40);
        EXPECT_TRUE(SecurityKey::publicKeyOf(key).has_value());
        seen.insert(key);
    }
    // A set drops duplicates, so 64 entries mean that no two keys were equal.
    EXPECT_EQ(seen.size(), 64);
}

TEST(SecurityKeyTest, StrictBase64) {
    const QByteArray key(32, '\x5a');
    const QString text = SecurityKey::encode(key);
    // 32 bytes are ten groups of three, giving 40 characters, and two bytes left over, giving
    // three characters and one "=": 44 in all.
    EXPECT_EQ(text.size(), 44);
    EXPECT_TRUE(text.endsWith(QLatin1Char('=')));
    EXPECT_EQ(SecurityKey::decode(text), std::optional<QByteArray>(key));
    // No key and empty text stand for each other, and the empty text counts as valid, so a key
    // field may be left blank.
    EXPECT_EQ(SecurityKey::encode(QByteArray()), QString());
    EXPECT_TRUE(SecurityKey::isValid(QString()));
    EXPECT_TRUE(SecurityKey::isValid(text));

    // The encodings of 31, 32 and 33 bytes are all 44 characters long, so the text length alone
    // proves nothing and the decoded size must be checked. The stray-bits case: 43 characters
    // carry 258 bits for a 256-bit key, so the last two must be zero, but "B" is 000001. Accepting
    // it would give one key several texts.
    const QString refused[] = {
        QString::fromLatin1(QByteArray(31, 'a').toBase64()),  // 31 bytes
        QString::fromLatin1(QByteArray(33, 'a').toBase64()),  // 33 bytes
        text.left(43),                                        // padding missing
        text.left(20) + QLatin1Char('!') + text.mid(21),      // outside the alphabet
        text.left(20) + QLatin1Char('-') + text.mid(21),      // the URL-safe alphabet
        QLatin1Char(' ') + text,                              // blanks
        text + QLatin1Char('\n'),
        text.left(42) + QStringLiteral("B="),  // stray bits in the last character
        QStringLiteral("не ключ"),
    };
    for (const QString& bad : refused) {
        EXPECT_EQ(SecurityKey::decode(bad), std::nullopt) << bad.toStdString();
        EXPECT_FALSE(SecurityKey::isValid(bad)) << bad.toStdString();
    }
}

// Holds a matching key pair, no admin keys and no policy. Each call builds an equal message, which
// is why the save tests can call it again to compare.
durazodaze::Config_SecurityConfig storedSecurity() {
    durazodaze::Config_SecurityConfig security;
    const QByteArray privateKey = fromHex("7707424a079a42c75475c4f8a03391df5bd0a774af47a81c34a6d18b90bf13eb");
    security.set_private_key(privateKey.toStdString());
    security.set_public_key(SecurityKey::publicKeyOf(privateKey)->toStdString());
    security.set_serial_enabled(true);
    security.set_admin_channel_enabled(true);
    return received(security);
}

TEST(SecuritySectionTest, ReadGivesKeyTexts) {
    const ValuesMap values = SecuritySection::read(storedSecurity());
    EXPECT_EQ(textIn(values, QStringLiteral("privateKey")).size(), 44);
    // The message has no admin keys at all, yet read fills in all three names with empty text, so
    // the form finds a value for each field.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(values.value(QStringLiteral("adminKey%1").arg(i)), FieldValue(QString())) << i;
    EXPECT_EQ(values.value(QStringLiteral("packetSignaturePolicy")), FieldValue(0));
}

TEST(SecuritySectionTest, ManagedNeedsAnAdminKey) {
    const FieldShapes shapes = SecuritySection::fields(true);
    // The adjust hook runs on each set and can change other values, which ties isManaged to the
    // admin keys.
    SettingsForm form(shapes, SecuritySection::read(storedSecurity()), &SecuritySection::adjust);
    const FieldShapePtr managed = findShape(shapes, QStringLiteral("isManaged"));
    EXPECT_FALSE(managed->enabled(form.values()));
    form.set(QStringLiteral("isManaged"), true);
    // The set was accepted without an exception, but the value is back at false because there is
    // no admin key.
    EXPECT_EQ(form.value(QStringLiteral("isManaged")), FieldValue(false));

    form.set(QStringLiteral("adminKey1"), QStringLiteral("not a key"));
    // The bad text stays in the field with its error, but does not count as a key and so cannot
    // unlock isManaged.
    EXPECT_FALSE(SecuritySection::hasAdminKey(form.values()));
    EXPECT_EQ(form.error(QStringLiteral("adminKey1")),
              std::optional<QString>(QStringLiteral("Ключ — 32 байта в base64")));
    EXPECT_FALSE(form.canSave());

    // The middle place is enough; the first and third are still empty.
    form.set(QStringLiteral("adminKey1"), SecurityKey::encode(QByteArray(32, '\x01')));
    EXPECT_TRUE(managed->enabled(form.values()));
    form.set(QStringLiteral("isManaged"), true);
    EXPECT_EQ(form.value(QStringLiteral("isManaged")), FieldValue(true));
    EXPECT_TRUE(form.canSave());
}

TEST(SecuritySectionTest, PolicyFollowsTheDevice) {
    // Builds the fields anew for each answer about the device: supported, not supported or not
    // known. The cast gives null if the field is no longer a choice field.
    const auto policyOf = [](std::optional<bool> xeddsa) {
        return std::dynamic_pointer_cast<const ChoiceFieldShape>(
            findShape(SecuritySection::fields(xeddsa), QStringLiteral("packetSignaturePolicy")));
    };
    EXPECT_TRUE(policyOf(true)->enabled({}));
    EXPECT_FALSE(policyOf(false)->enabled({}));
    // Not known disables the field just as not supported does; the help texts below tell the two
    // apart.
    EXPECT_FALSE(policyOf(std::nullopt)->enabled({}));
    EXPECT_EQ(policyOf(false)->helpFor(1),
              std::optional<QString>(
                  QStringLiteral("Это подключенное устройство не поддерживает верификацию подписи пакетов.")));
    EXPECT_EQ(policyOf(std::nullopt)->helpFor(1),
              std::optional<QString>(
                  QStringLiteral("Recommended. Reject unsigned downgrade attempts from nodes known to sign.")));
    EXPECT_TRUE(policyOf(true)->warnFor(2)->startsWith(QStringLiteral("Строгий игнорирует")));
    EXPECT_EQ(policyOf(true)->warnFor(1), std::nullopt);

    // An unlisted policy shows as unknown and stays as stored.
    const durazodaze::Config_SecurityConfig security =
        withUnlisted(storedSecurity(), durazodaze::Config_SecurityConfig::kPacketSignaturePolicyFieldNumber, 7);
    ValuesMap values = SecuritySection::read(security);
    EXPECT_EQ(values.value(QStringLiteral("packetSignaturePolicy")), FieldValue(7));
    // The choices depend on the values: the stored 7 is added as a last entry, so the form has
    // something to select for it.
    EXPECT_EQ(policyOf(true)->choices(values).last(), (ChoiceEntry{QStringLiteral("Unknown policy"), 7}));
    // Edits another field, so that apply has a real change to write while the policy stays at 7.
    values.insert(QStringLiteral("debugLogApiEnabled"), true);
    const durazodaze::Config_SecurityConfig applied = finishedResult(SecuritySection::apply(security, values));
    EXPECT_EQ(SecuritySection::read(applied).value(QStringLiteral("packetSignaturePolicy")), FieldValue(7));
    EXPECT_TRUE(applied.debug_log_api_enabled());
}

TEST(SecuritySectionTest, ApplyKeys) {
    const durazodaze::Config_SecurityConfig security = storedSecurity();
    // The edits below pile up in this one map, while each apply starts again from the unchanged
    // stored message.
    ValuesMap values = SecuritySection::read(security);

    // Three admin-key entries are always written, empty ones included.
    values.insert(QStringLiteral("adminKey1"), SecurityKey::encode(QByteArray(32, '\x07')));
    durazodaze::Config_SecurityConfig applied = finishedResult(SecuritySection::apply(security, values));
    ASSERT_EQ(applied.admin_key_size(), 3);
    EXPECT_TRUE(applied.admin_key(0).empty());
    EXPECT_EQ(applied.admin_key(1), std::string(32, '\x07'));
    EXPECT_TRUE(applied.admin_key(2).empty());

    // A new private key brings its public key.
    const QByteArray fresh = SecurityKey::generatePrivate();
    values.insert(QStringLiteral("privateKey"), SecurityKey::encode(fresh));
    applied = finishedResult(SecuritySection::apply(security, values));
    EXPECT_EQ(QByteArray::fromStdString(applied.private_key()), fresh);
    // The form has no say in the public key here: apply derives it from the new private key, so
    // the pair cannot come apart.
    EXPECT_EQ(QByteArray::fromStdString(applied.public_key()), *SecurityKey::publicKeyOf(fresh));
    EXPECT_TRUE(applied.admin_channel_enabled());  // not a value of the form

    // Clearing the private key writes none and keeps the stored public key: the node makes a
    // new pair.
    values.insert(QStringLiteral("privateKey"), QString());
    applied = finishedResult(SecuritySection::apply(security, values));
    EXPECT_TRUE(applied.private_key().empty());
    // This is the stored public key and not the one of the fresh key, since the earlier apply left
    // the stored message as it was.
    EXPECT_EQ(applied.public_key(), security.public_key());

    // A private key that is not 32 bytes never goes out.
    values.insert(QStringLiteral("privateKey"), QString::fromLatin1(QByteArray(16, 'k').toBase64()));
    QString error;
    EXPECT_FALSE(finishes(SecuritySection::apply(security, values), &error));
    EXPECT_EQ(error, QStringLiteral("Ключ — 32 байта в base64"));
}

// Brings in the database as db and the stored sections through blob(), which the tests of save
// need.
class SecuritySaveTest : public NodeDbFixture {};

TEST_F(SecuritySaveTest, ABadPrivateKeySendsNothing) {
    ScriptedRadio radio;
    ValuesMap values = SecuritySection::read(storedSecurity());
    // Four valid base64 characters that decode to three bytes, so again the length is refused.
    values.insert(QStringLiteral("privateKey"), QStringLiteral("AAAA"));
    QString error;
    EXPECT_FALSE(finishes(SecuritySection::save(radio.admin(), *db, storedSecurity(), values), &error));
    EXPECT_EQ(error, QStringLiteral("Ключ — 32 байта в base64"));
    // The key is checked before anything leaves: no message to the radio, and below, no stored
    // section.
    EXPECT_TRUE(radio.sent.isEmpty());
    EXPECT_FALSE(blob(QStringLiteral("config.security")));
}

TEST_F(SecuritySaveTest, SavedSectionKeepsItsKeyOutOfTheFile) {
    ScriptedRadio radio;
    ValuesMap values = SecuritySection::read(storedSecurity());
    values.insert(QStringLiteral("serialEnabled"), false);
    QFuture<bool> done = SecuritySection::save(radio.admin(), *db, storedSecurity(), values);
    ASSERT_TRUE(finishes(done));
    EXPECT_TRUE(done.result());
    const QList<durazodaze::AdminMessage> sent = radio.messages();
    // Saving sends the changed section and then asks the radio for the same section back.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_FALSE(sent[0].set_config().security().serial_enabled());
    EXPECT_EQ(sent[1].get_config_request(), durazodaze::AdminMessage_ConfigType_SECURITY_CONFIG);
    const std::optional<ConfigBlob> stored = blob(QStringLiteral("config.security"));
    ASSERT_TRUE(stored);
    // Reading through blob() must give the private key back whole, although the table itself does
    // not hold it in the open.
    EXPECT_EQ(fromBuffer<durazodaze::Config>(stored->data).security().private_key(), storedSecurity().private_key());
    // Reads the column directly, past blob(), to get the bytes as the database keeps them.
    const QByteArray raw = awaitResult(db->run([](SqlConnection& c) {
        return c.query(QStringLiteral("SELECT data FROM config_blobs")).first().value(u"data").toByteArray();
    }));
    EXPECT_FALSE(raw.contains(QByteArray::fromStdString(storedSecurity().private_key())));
}

}  // namespace
