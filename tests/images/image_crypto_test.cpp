// Known answers of the primitives: the X25519 vectors of RFC 7748 and the HKDF-SHA-256 vectors of
// RFC 5869.
#include "images/image_crypto.h"

#include <gtest/gtest.h>

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// The bytes from `from` up to but not including `to`: range(0x00, 0x50) is the 80 bytes 00 to 4f.
// The counter is an int so that an end of 0x100 can be reached and ff is still included.
QByteArray range(int from, int to) {
    QByteArray out;
    for (int i = from; i < to; ++i) out.append(char(i));
    return out;
}

// Each case multiplies the point u by the scalar. The results are compared as toHex() text, which
// is lower case, so a new expected value must be written in lower case too.
TEST(ImageCrypto, X25519ScalarMultiplicationVectors) {
    struct Case {
        const char* scalar;
        const char* u;
        const char* result;
    };
    const Case cases[] = {
        {"a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4",
         "e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c",
         "c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552"},
        {"4b66e9d4d1b4673c5ad22691957d6af5c11b6421e0ea01d42ca4169e7918ba0d",
         "e5210f12786811d3f4b7959d0538ae2c31dbe7106fc03c3efc4cd549c715a493",
         "95cbde9476e8907d7aade45cb4b873f88b595a68799fa152e6f8f7647aac7957"},
    };
    for (const Case& c : cases) {
        const auto secret = ImageCrypto::x25519SharedSecret(hex(c.scalar), hex(c.u));
        // Stops the test here on a refusal, since the next line dereferences the optional.
        ASSERT_TRUE(secret.has_value()) << c.scalar;
        EXPECT_EQ(secret->toHex(), QByteArray(c.result));
    }
}

// Derives both public keys from the private ones, then lets each side combine its own private key
// with the other's public key. Both ways must end in the same secret, which is what lets a client
// and a service sign and check without sending a key.
TEST(ImageCrypto, X25519KeyAgreementBothSidesAgree) {
    const QByteArray alicePrivate = hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    const QByteArray bobPrivate = hex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    const auto alicePublic = ImageCrypto::x25519PublicKey(alicePrivate);
    const auto bobPublic = ImageCrypto::x25519PublicKey(bobPrivate);
    ASSERT_TRUE(alicePublic && bobPublic);
    EXPECT_EQ(alicePublic->toHex(), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    EXPECT_EQ(bobPublic->toHex(), "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    const QByteArray shared = "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742";
    EXPECT_EQ(ImageCrypto::x25519SharedSecret(alicePrivate, *bobPublic)->toHex(), shared);
    EXPECT_EQ(ImageCrypto::x25519SharedSecret(bobPrivate, *alicePublic)->toHex(), shared);
}

// A key of any length but 32 bytes tried here (0, 16, 31 and 33) gives an empty optional, whether
// it is the private key or the other side's public key.
TEST(ImageCrypto, X25519RefusesBadKeys) {
    const QByteArray key(32, '\x11');
    EXPECT_FALSE(ImageCrypto::x25519PublicKey(QByteArray(31, '\x11')));
    EXPECT_FALSE(ImageCrypto::x25519PublicKey(QByteArray()));
    EXPECT_FALSE(ImageCrypto::x25519SharedSecret(QByteArray(33, '\x11'), key));
    EXPECT_FALSE(ImageCrypto::x25519SharedSecret(key, QByteArray(16, '\x22')));
    // The point of order one gives the all-zero secret, which must never become a key.
    EXPECT_FALSE(ImageCrypto::x25519SharedSecret(key, QByteArray(32, '\0')));
}

// The lengths make the expansion run over several 32-byte hash blocks and cut the last one: 42
// bytes take two blocks and keep 10 bytes of the second, 82 take three and keep 18 of the third.
TEST(ImageCrypto, HkdfSha256Vectors) {
    struct Case {
        QByteArray ikm, salt, info;
        int length;
        const char* okm;
    };
    const Case cases[] = {
        {QByteArray(22, '\x0b'), hex("000102030405060708090a0b0c"), hex("f0f1f2f3f4f5f6f7f8f9"), 42,
         "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
        {range(0x00, 0x50), range(0x60, 0xb0), range(0xb0, 0x100), 82,
         "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09da3275600c2f0"
         "9"
         "b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
        // Empty salt and empty info.
        {QByteArray(22, '\x0b'), QByteArray(), QByteArray(), 42,
         "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
    };
    for (const Case& c : cases) {
        const auto okm = ImageCrypto::hkdfSha256(c.ikm, c.salt, c.info, c.length);
        ASSERT_TRUE(okm.has_value());
        EXPECT_EQ(okm->toHex(), QByteArray(c.okm));
    }
    // A request for zero bytes is refused and does not count as a successful empty key.
    EXPECT_FALSE(ImageCrypto::hkdfSha256(QByteArray(22, '\x0b'), QByteArray(), QByteArray(), 0));
}

// Covers the two building blocks of the request signature: the digest of a body, which may be
// empty as in the second check, and the keyed hash.
TEST(ImageCrypto, Sha256AndHmac) {
    EXPECT_EQ(ImageCrypto::sha256("abc")->toHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(ImageCrypto::sha256(QByteArray())->toHex(),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // RFC 4231, test case 2.
    EXPECT_EQ(ImageCrypto::hmacSha256("Jefe", "what do ya want for nothing?")->toHex(),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // An empty key is a key like any other.
    EXPECT_EQ(ImageCrypto::hmacSha256(QByteArray(), QByteArray())->size(), 32);
}

}  // namespace
