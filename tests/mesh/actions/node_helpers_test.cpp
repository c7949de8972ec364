/*
 * Checks the helpers that turn a node row into something to send or show: the own user message,
 * the test for a usable position and the contact link. They work on a Node value alone, so no
 * database, radio or clock is set up. The link test builds on ownUser, because the contact inside
 * the link must hold the same user that ownUser gives for that row.
 */
#include "core/proto/wire.h"
#include "mesh/node_actions.h"
#include "store/tables/node.h"
#include "store/tables/qt_print.h"

#include <gtest/gtest.h>

namespace {

// A complete row with a 32-byte key, from which a test takes away or changes one thing. The user
// id is the number as eight hex digits, so 0x1234 gives "!00001234".
Node keyed(qint64 num, const QString& longName = QStringLiteral("Берёза")) {
    Node n;
    n.num = num;
    n.userId = QStringLiteral("!%1").arg(num, 8, 16, QLatin1Char('0'));
    n.longName = longName;
    n.shortName = QStringLiteral("BRZ");
    n.hwModel = 43;
    n.role = 0;
    n.publicKey = QByteArray(32, '\x5a');
    return n;
}

TEST(OwnUser, EmptyUserIdBecomesTheNodeIdText) {
    Node n;
    // 6699 is 0x1a2b, padded with zeros to eight digits.
    n.num = 6699;
    const durazodaze::User user = ownUser(n);
    EXPECT_EQ(user.id(), "!00001a2b");
}

TEST(OwnUser, CarriesTheRowAndLeavesUnknownNumbersAndMissingKeysUnset) {
    Node n = keyed(0x1234);
    n.isUnmessagable = true;
    durazodaze::User user = ownUser(n);
    EXPECT_EQ(user.id(), "!00001234");
    EXPECT_EQ(QString::fromStdString(user.long_name()), QStringLiteral("Берёза"));
    EXPECT_EQ(user.short_name(), "BRZ");
    ASSERT_TRUE(user.has_hw_model());
    EXPECT_EQ(int(user.hw_model()), 43);
    // CLIENT is number 0, which an unset field would also read as, so presence is checked apart
    // from the value.
    ASSERT_TRUE(user.has_role());
    EXPECT_EQ(user.role(), durazodaze::Config_DeviceConfig_Role_CLIENT);
    EXPECT_EQ(user.public_key(), std::string(32, '\x5a'));
    ASSERT_TRUE(user.has_is_unmessagable());
    EXPECT_TRUE(user.is_unmessagable());

    n.hwModel = 100000;  // a number the hardware list does not name
    n.role = -3;
    n.publicKey = std::nullopt;
    user = ownUser(n);
    EXPECT_FALSE(user.has_hw_model());
    EXPECT_FALSE(user.has_role());
    EXPECT_FALSE(user.has_public_key());
}

TEST(HasPosition, NeedsBothCoordinatesAndNotBothZero) {
    struct Case {
        std::optional<double> lat, lon;
        bool expected;
    };
    // Only an exact 0, 0 is refused. One zero is a real place on the equator or the prime
    // meridian, and even -0.000001 beside a zero counts.
    const QList<Case> cases = {
        {std::nullopt, std::nullopt, false},
        {std::nullopt, 37.6, false},
        {55.75, std::nullopt, false},
        {0.0, 0.0, false},
        {0.0, 5.0, true},
        {5.0, 0.0, true},
        {-0.000001, 0.0, true},
        {55.75, 37.6, true},
    };
    for (const Case& c : cases) {
        Node n;
        n.latitude = c.lat;
        n.longitude = c.lon;
        // -999 stands for a missing coordinate in the failure text, as no real one can have that
        // value.
        EXPECT_EQ(hasPosition(n), c.expected) << (c.lat ? *c.lat : -999) << " " << (c.lon ? *c.lon : -999);
    }
}

TEST(ContactUrl, NoneForANodeThatTakesNoDirectMessages) {
    Node noKey = keyed(7);
    noKey.publicKey = std::nullopt;
    Node emptyKey = keyed(7);
    emptyKey.publicKey = QByteArray();
    Node unmessagable = keyed(7);
    unmessagable.isUnmessagable = true;
    // Each row differs from a valid one in a single point, so each reason must be enough by
    // itself. A missing and an empty key are treated alike.
    for (const Node& n : {noKey, emptyKey, unmessagable}) EXPECT_EQ(contactUrl(n, true), std::nullopt);
}

// The link decodes back to the contact it was made from, with no "=" whatever the length.
TEST(ContactUrl, LinkHostPathAndPayloadWithoutPadding) {
    const QString prefix = QStringLiteral("https://") + QStringLiteral(TARVOLT_TEST_LINK_HOST) + QStringLiteral("/v/#");
    // Names of one, two and three letters shift the message length by one byte each, so every
    // remainder of division by three occurs, and with it each padding case. The last name can give
    // bit patterns that ordinary base64 writes as "+" or "/".
    for (const QString& name : {QStringLiteral("A"), QStringLiteral("AB"), QStringLiteral("ABC"),
                                QStringLiteral("Берёза у реки"), QStringLiteral("?>>~~")}) {
        for (bool verified : {true, false}) {
            // The number lies above the signed 32-bit range, so a narrowing on the way would show.
            const Node n = keyed(0xA1B2C3D4, name);
            const std::optional<QString> url = contactUrl(n, verified);
            ASSERT_TRUE(url.has_value());
            ASSERT_TRUE(url->startsWith(prefix)) << url->toStdString();
            const QString payload = url->mid(prefix.size());
            EXPECT_FALSE(payload.contains(QLatin1Char('='))) << payload.toStdString();
            EXPECT_FALSE(payload.contains(QLatin1Char('+')) || payload.contains(QLatin1Char('/')));

            // Without the abort flag Qt skips invalid characters, and a damaged payload could pass
            // as decoded.
            const auto decoded = QByteArray::fromBase64Encoding(
                payload.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
            ASSERT_TRUE(decoded);
            const auto contact = fromBuffer<durazodaze::SharedContact>(*decoded);
            EXPECT_EQ(contact.node_num(), 0xA1B2C3D4u);
            EXPECT_EQ(QString::fromStdString(contact.user().long_name()), name);
            EXPECT_EQ(contact.user().SerializeAsString(), ownUser(n).SerializeAsString());
            // False has to be written out as well, not left unset.
            ASSERT_TRUE(contact.has_manually_verified());
            EXPECT_EQ(contact.manually_verified(), verified);
            EXPECT_FALSE(contact.has_should_ignore());
        }
    }
}

}  // namespace
