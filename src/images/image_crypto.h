// Cryptographic primitives behind the image service's request signatures, on OpenSSL 3:
// X25519 key agreement, HKDF-SHA-256, HMAC-SHA-256 and SHA-256.
#pragma once

#include <QByteArray>

#include <optional>

namespace ImageCrypto {

inline constexpr int x25519KeySize = 32;

// The X25519 public key of a 32-byte private key; none for a key of another length.
std::optional<QByteArray> x25519PublicKey(const QByteArray& privateKey);

// The X25519 shared secret of our private key and the peer's public key (32 bytes each);
// none for keys of another length or when the peer key gives the all-zero secret.
std::optional<QByteArray> x25519SharedSecret(const QByteArray& privateKey, const QByteArray& peerPublicKey);

// HKDF with SHA-256: `length` bytes derived from the input key material. An empty salt stands
// for a salt of 32 zero bytes. None when OpenSSL refuses (length 0 or over 255 × 32).
std::optional<QByteArray> hkdfSha256(const QByteArray& inputKey, const QByteArray& salt, const QByteArray& info,
                                     int length);

// HMAC-SHA-256 of the data under the key (32 bytes); none only when OpenSSL lacks the algorithm.
std::optional<QByteArray> hmacSha256(const QByteArray& key, const QByteArray& data);

// SHA-256 of the data (32 bytes); none only when OpenSSL lacks the algorithm.
std::optional<QByteArray> sha256(const QByteArray& data);

}  // namespace ImageCrypto
