#include "images/request_signer.h"
#include "images/image_crypto.h"

#include <gtest/gtest.h>

namespace {

// Node key (RFC 7748 Alice) and service key pair (RFC 7748 Bob).
const QByteArray signerNodePrivate =
    QByteArray::fromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
const QByteArray signerServicePublic =
    QByteArray::fromHex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
const QByteArray signerLabel = "0123456789abcdefghijkl";

// Frozen vector, computed with the openssl command-line tool (OpenSSL 3.0) alone:
//   hex2pem_priv() { echo "302e020100300506032b656e04220420$1" | xxd -r -p | openssl pkey -inform DER -out $2; }
//   hex2pem_pub()  { echo "302a300506032b656e032100$1" | xxd -r -p | openssl pkey -pubin -inform DER -out $2; }
//   hex2pem_priv 77076d0a…1db92c2a node.pem; hex2pem_pub de9edb7d…6f882b4f service.pem
//   secret=$(openssl pkeyutl -derive -inkey node.pem -peerkey service.pem | xxd -p -c 64)
//   key=$(openssl kdf -keylen 32 -kdfopt digest:SHA256 -kdfopt hexkey:$secret
//         -kdfopt info:0123456789abcdefghijkl HKDF | tr -d : | tr A-F a-f)   (one line)
//   sha=$(printf abc | openssl dgst -sha256 -r | cut -d' ' -f1)
//   printf 'v1\n!a1b2c3d4\n1700000000\n%s' $sha | openssl dgst -sha256 -mac HMAC -macopt hexkey:$key -r
TEST(RequestSigner, KnownSignature) {
    const RequestSigner signer(signerServicePublic, signerLabel);
    EXPECT_EQ(signer.signingKey(signerNodePrivate)->toHex(),
              "33d6d565d5df109125323921f3a5b2ec874aac82fade5ac89537f51e62bf042a");

    const auto headers = signer.sign(0xA1B2C3D4u, signerNodePrivate, "abc", 1700000000);
    ASSERT_TRUE(headers.has_value());
    EXPECT_EQ(headers->node, "!a1b2c3d4");
    EXPECT_EQ(headers->ts, "1700000000");
    EXPECT_EQ(headers->sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(headers->sig, "31f60c714acf501f9e154ddf01770697cfa4512c1e09672df7d0df44e2c196ba");

    // The same with an empty body (a different digest, so a different signature).
    const auto empty = signer.sign(0xA1B2C3D4u, signerNodePrivate, QByteArray(), 1700000000);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(empty->sig, "f904108ee995ff5b60e85456b64086d5e9f0e23f619277cc7612ab5c4992ed01");
}

TEST(RequestSigner, ServiceChecksWithNodePublicKey) {
    // The service derives the same key from its private key and the node's public key.
    const QByteArray servicePrivate =
        QByteArray::fromHex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    const QByteArray secret =
        *ImageCrypto::x25519SharedSecret(servicePrivate, *ImageCrypto::x25519PublicKey(signerNodePrivate));
    const QByteArray key = *ImageCrypto::hkdfSha256(secret, QByteArray(), signerLabel, 32);
    const RequestSigner signer(signerServicePublic, signerLabel);
    const auto headers = *signer.sign(0x0000abcdu, signerNodePrivate, "picture", 1712345678);
    EXPECT_EQ(headers.node, "!0000abcd");
    const QByteArray text = "v1\n!0000abcd\n1712345678\n" + headers.sha256;
    EXPECT_EQ(headers.sig, ImageCrypto::hmacSha256(key, text)->toHex());
}

TEST(RequestSigner, SignatureFollowsBodyTimeNodeAndLabel) {
    const RequestSigner signer(signerServicePublic, signerLabel);
    const QByteArray base = signer.sign(7, signerNodePrivate, "body", 1000)->sig;
    // Within the same second the same request signs the same.
    EXPECT_EQ(signer.sign(7, signerNodePrivate, "body", 1000)->sig, base);
    EXPECT_NE(signer.sign(7, signerNodePrivate, "body!", 1000)->sig, base);
    EXPECT_NE(signer.sign(7, signerNodePrivate, "body", 1001)->sig, base);
    EXPECT_NE(signer.sign(8, signerNodePrivate, "body", 1000)->sig, base);
    EXPECT_NE(
        RequestSigner(signerServicePublic, "0123456789abcdefghijkL").sign(7, signerNodePrivate, "body", 1000)->sig,
        base);
    QByteArray otherKey = signerNodePrivate;
    otherKey[5] = char(otherKey[5] ^ 0x40);
    EXPECT_NE(signer.sign(7, otherKey, "body", 1000)->sig, base);
}

TEST(RequestSigner, RefusesUnusableKeys) {
    const RequestSigner signer(signerServicePublic, signerLabel);
    EXPECT_FALSE(signer.sign(7, QByteArray(), "body", 1000));
    EXPECT_FALSE(signer.sign(7, signerNodePrivate.left(31), "body", 1000));
    EXPECT_FALSE(signer.sign(7, signerNodePrivate + '\0', "body", 1000));
    EXPECT_FALSE(RequestSigner(QByteArray(32, '\0'), signerLabel).sign(7, signerNodePrivate, "body", 1000));
}

TEST(RequestSigner, NodeIdText) {
    EXPECT_EQ(RequestSigner::nodeIdText(0), "!00000000");
    EXPECT_EQ(RequestSigner::nodeIdText(0xDEADBEEFu), "!deadbeef");
    EXPECT_EQ(RequestSigner::nodeIdText(0xFFFFFFFFu), "!ffffffff");
}

}  // namespace
